#pragma once
// An ADTS AAC stream as a new audio track, read as a stream: one sample per
// frame, without its header, 1024 samples each, and the AudioSpecificConfig
// from the first usable frame's header. Every unusable frame becomes a
// silent frame of the track's configuration, so that every later frame keeps
// its time. A stream without a usable frame is refused.

#include <cstdint>
#include <string>
#include <vector>

#include "adts_frames.h"
#include "mp4_output.h"
#include "track_source.h"

namespace outside {

class AdtsSource : public TrackSource {
public:
    AdtsSource(const std::string& path, Mp4Output& output);
    bool next(AVPacket* packet) override;
    int64_t count_samples() override;

private:
    void hand_out(AVPacket* packet, std::span<const uint8_t> payload);

    std::string path_;
    AdtsFrameReader reader_;
    int stream_index_ = 0;
    AVRational sample_time_;
    std::vector<uint8_t> silence_;
    int64_t silent_frames_due_ = 0;
    std::vector<uint8_t> first_payload_;  // the first usable frame, read while the track was set up
    bool first_due_ = true;
    int64_t frames_ = 0;
};

}  // namespace outside
