#pragma once
// MPEG audio Layer III frame headers (MPEG-1, MPEG-2 and MPEG-2.5).

#include <array>
#include <cstddef>
#include <cstdint>

namespace outside {

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };

struct Mp3Header {
    std::array<uint8_t, 4> bytes{};  // as read
    MpegVersion version = MpegVersion::Mpeg1;
    int sample_rate = 0;     // Hz
    int channels = 0;        // 1 for mono, 2 for every other mode
    bool has_crc = false;    // two bytes of CRC follow the header
    size_t frame_size = 0;   // header included
};

constexpr size_t MP3_HEADER_SIZE = 4;
// 320 kbit/s at 32 kHz (MPEG-1), or 160 kbit/s at 8 kHz (MPEG-2.5), padded.
constexpr size_t MP3_MAX_FRAME_SIZE = 1441;

// The header at DATA, or false unless DATA starts with a Layer III header
// of a known version, sampling rate and bit rate (free format is not one).
// Whether the frame fits in the file is not looked at.
bool read_mp3_header(const uint8_t* data, size_t size, Mp3Header& header);

// Whether two frames can stand in one track: the same version, sampling
// rate and number of channels. (Encoders switch between stereo and joint
// stereo, and between bit rates, from frame to frame.)
bool same_mp3_track(const Mp3Header& a, const Mp3Header& b);

// Samples per channel in a frame: 1152 for MPEG-1, 576 for the others.
int mp3_frame_samples(const Mp3Header& header);

// Bytes of side information after the header (and its CRC).
size_t mp3_side_info_size(const Mp3Header& header);

}  // namespace outside
