#pragma once
// How far decoded audio lies from its source: the error in each window of
// 4096 samples, as raw 32-bit float PCM read from files a window at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace outside_test {

inline constexpr int ERROR_WINDOW = 4096;  // samples of each channel

struct WindowErrors {
    std::vector<double> error;   // sum of squared differences, over the channels
    std::vector<double> signal;  // sum of squared source samples
    // Signal to noise ratio over the whole stream, in dB.
    double snr_db() const;
};

// The worst window of OTHER against REFERENCE, two decodings of one source:
// the root of the ratio of their errors. A reference error below 40 dB
// under the window's signal counts as that much: finer differences are
// far below hearing, and the encoder's own rate control strays by more.
double worst_window_ratio(const WindowErrors& reference, const WindowErrors& other);

// The windows of DECODED against SOURCE, both raw interleaved f32le files
// of CHANNELS channels, as far as both go (FFmpeg's AAC decoder gives up to
// a frame more or less than the edit list holds).
WindowErrors window_errors(const std::string& source, const std::string& decoded, int channels);

// PATH's first audio track as ffmpeg decodes it (edit list applied), into
// RAW as f32le; the bytes written.
uintmax_t decode_f32(const std::string& path, const std::string& raw);

}  // namespace outside_test
