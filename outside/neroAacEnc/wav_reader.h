#pragma once
// The samples of a PCM WAV file (8-bit unsigned; 16-, 24- or 32-bit signed;
// 32-bit float), as planar floats in [-1, 1].

#include <string>
#include <vector>

#include "av_handles.h"

namespace outside {

using Planes = std::vector<std::vector<float>>;  // one per channel

class WavReader {
public:
    // Throws ToolError if PATH is no PCM WAV file.
    explicit WavReader(const std::string& path);

    int sample_rate() const { return stream_->codecpar->sample_rate; }
    int channels() const { return stream_->codecpar->ch_layout.nb_channels; }
    // Replaces PLANES with the next samples; false at the end.
    bool next(Planes& planes);

private:
    using Convert = float (*)(const uint8_t*);

    std::string path_;
    InputContext input_;
    AVStream* stream_ = nullptr;
    Convert convert_ = nullptr;
    int sample_size_ = 0;
    Packet packet_;
};

}  // namespace outside
