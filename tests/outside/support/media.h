#pragma once
// Test media made with ffmpeg, x264 and lame, and the packets of a stream
// as ffmpeg copies them.

#include <string>
#include <vector>

namespace outside_test {

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder);

// H.264 Annex B from x264: 480x272 at 30000/1001, three B-frames as a
// pyramid, an IDR picture every KEYINT frames; with OPEN_GOP, only the first
// picture is an IDR picture and every KEYINT-th an I picture of an open GOP.
void make_h264(const std::string& path, double seconds, int keyint = 24, bool open_gop = false);
// H.264 from x264 of the lavfi SOURCE ("testsrc2=size=480x272:d=2", ...)
// in PIX_FMT (yuv420p, yuv444p, yuv420p10le, ...), with nothing but OPTIONS
// given to x264.
void make_h264_with(const std::string& path, const std::string& source, const std::string& pix_fmt,
                    const std::vector<std::string>& options);
// The lavfi source of make_h264's picture.
std::string test_picture(double seconds);
// ADTS AAC-LC with a tone, without noise substitution.
void make_adts(const std::string& path, double seconds, int rate, int channels);
// An M4A file with one AAC-LC track, as ffmpeg writes it.
void make_m4a(const std::string& path, double seconds);
// An MP3 of music-like noise from lame with OPTIONS ("-t", "-b", "128",
// "-p", ...), at RATE Hz whatever the bit rate (lame resamples otherwise).
void make_mp3(const std::string& path, double seconds, int rate, int channels,
              const std::vector<std::string>& options);
// A WAV as lame --decode writes it, from an MP3 of music-like noise.
void make_lame_wav(const std::string& path, double seconds, int rate, int channels);
// A WAV of noise written by ffmpeg in CODEC (pcm_u8, pcm_s16le, ...).
void make_wav(const std::string& path, double seconds, int rate, int channels, const std::string& codec);

// The framemd5 of the packets of stream MAP, copied: timestamps, sizes and data.
std::string packet_checksums(const std::string& path, const std::string& map);

}  // namespace outside_test
