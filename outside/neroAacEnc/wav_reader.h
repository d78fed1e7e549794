#pragma once
// The samples of a PCM WAV file (8-bit unsigned; 16-, 24- or 32-bit signed;
// 32-bit float), as planar floats in [-1, 1]: unpacked by libavcodec's PCM
// decoder, converted by libswresample.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libswresample/swresample.h>
}

#include "av_handles.h"

namespace outside {

using Planes = std::vector<std::vector<float>>;  // one per channel

class WavReader {
public:
    // Throws ToolError if PATH is no PCM WAV file.
    explicit WavReader(const std::string& path);
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    int sample_rate() const { return stream_->codecpar->sample_rate; }
    int channels() const { return stream_->codecpar->ch_layout.nb_channels; }
    // The samples the header tells of; none when it tells nothing sure
    // (a stream's header, a data size past the end of the file).
    std::optional<int64_t> sample_count() const;
    // Reading goes on at sample FIRST (a sample of each channel counts as
    // one); throws ToolError when the file cannot be read from there.
    void seek(int64_t first);
    // Replaces PLANES with the next samples; false at the end.
    bool next(Planes& planes);

private:
    // The next decoded frame into frame_; false at the end.
    bool decode();
    void find_seek_target(const AVPacket& packet);

    std::string path_;
    InputContext input_;
    AVStream* stream_ = nullptr;
    CodecContext decoder_;
    SwrContext* converter_ = nullptr;
    Packet packet_;
    Frame frame_;
    bool input_ended_ = false;
    std::optional<int64_t> seek_target_;  // until the first packet after a seek
    int64_t skip_ = 0;                    // samples before the seek target still to drop
};

}  // namespace outside
