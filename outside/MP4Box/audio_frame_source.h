#pragma once
// A raw audio stream as a new audio track, read as a stream: one sample per
// frame, all of one duration, and for each stretch that is no frame of the
// track as many silent frames as it stands for, so that every later frame
// keeps its time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_frame_reader.h"
#include "mp4_output.h"
#include "track_source.h"

namespace outside {

// What the track is, from its first frame.
struct AudioTrack {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sample_rate = 0;
    int channels = 0;
    int frame_samples = 0;         // per channel, in every frame
    std::vector<uint8_t> config;   // the decoder's configuration; none when empty
    std::vector<uint8_t> silence;  // a silent frame of the track, as a sample
};

class AudioFrameSource : public TrackSource {
public:
    using OpenReader = std::function<std::unique_ptr<AudioFrameReader>()>;

    // Reads READER up to its first frame; OPEN gives another reader of the
    // same stream, for the first count. With DAMAGE_NAME, the stream is
    // named so in a line on stderr that says how much of it was replaced.
    AudioFrameSource(std::unique_ptr<AudioFrameReader> reader, OpenReader open,
                     std::optional<std::string> damage_name = {});
    // Whether the stream holds a frame of its own; without one it makes no track.
    bool found_frame() const { return first_due_; }
    // Adds the track to OUTPUT, before the first next().
    void add_track(Mp4Output& output, const AudioTrack& track);

    bool next(AVPacket* packet) override;
    int64_t count_samples() override;

private:
    void hand_out(AVPacket* packet, std::span<const uint8_t> sample);
    void replace(const AudioStep& step);
    void report_damage() const;

    std::unique_ptr<AudioFrameReader> reader_;
    OpenReader open_;
    std::optional<std::string> damage_name_;
    int stream_index_ = 0;
    AVRational sample_time_{1, 1};
    int frame_samples_ = 0;
    std::vector<uint8_t> silence_;
    std::vector<uint8_t> first_frame_;  // read while the track was set up
    bool first_due_ = false;
    int64_t silent_frames_due_ = 0;
    int64_t frames_ = 0;
    uint64_t replaced_bytes_ = 0;
    int64_t silent_frames_ = 0;
};

}  // namespace outside
