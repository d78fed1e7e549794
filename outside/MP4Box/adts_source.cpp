#include "adts_source.h"

#include <cstring>
#include <new>

#include "aac_silence.h"
#include "tool_error.h"

namespace outside {
namespace {

constexpr int SAMPLES_PER_FRAME = 1024;

}  // namespace

AdtsSource::AdtsSource(const std::string& path, Mp4Output& output) : path_(path), reader_(path) {
    AdtsStep step;
    while ((step = reader_.next()).kind == AdtsStep::Unusable)
        silent_frames_due_ += step.frames;
    if (step.kind == AdtsStep::End)
        throw ToolError(quoted(path) + " is not an ADTS AAC stream (no usable frame)");
    first_payload_.assign(step.payload.begin(), step.payload.end());
    const AdtsHeader& first = step.header;
    silence_ = silent_aac_frame(first.channel_config);
    const int rate = adts_sample_rate(first);
    sample_time_ = {1, rate};

    AVStream* stream = output.add_stream();
    stream_index_ = stream->index;
    stream->time_base = sample_time_;
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_AAC;
    parameters->sample_rate = rate;
    parameters->frame_size = SAMPLES_PER_FRAME;
    av_channel_layout_default(&parameters->ch_layout, adts_channels(first));
    const std::array<uint8_t, 2> config = audio_specific_config(first);
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata)
        throw std::bad_alloc();
    std::memcpy(parameters->extradata, config.data(), config.size());
    parameters->extradata_size = static_cast<int>(config.size());
}

// A frame or a silent one for each step, as next() hands them out.
int64_t AdtsSource::count_samples() {
    AdtsFrameReader counter(path_);
    int64_t frames = 0;
    for (AdtsStep step; (step = counter.next()).kind != AdtsStep::End;)
        frames += step.kind == AdtsStep::Unusable ? step.frames : 1;
    return frames;
}

bool AdtsSource::next(AVPacket* packet) {
    if (silent_frames_due_ > 0) {
        --silent_frames_due_;
        hand_out(packet, silence_);
        return true;
    }
    if (first_due_) {
        first_due_ = false;
        hand_out(packet, first_payload_);
        return true;
    }
    const AdtsStep step = reader_.next();
    switch (step.kind) {
    case AdtsStep::End:
        return false;
    case AdtsStep::Unusable:
        silent_frames_due_ = step.frames - 1;
        hand_out(packet, silence_);
        return true;
    case AdtsStep::Frame:
        break;
    }
    hand_out(packet, step.payload);
    return true;
}

// The packet borrows the payload: it stays where it is until the next call.
void AdtsSource::hand_out(AVPacket* packet, std::span<const uint8_t> payload) {
    av_packet_unref(packet);
    packet->data = const_cast<uint8_t*>(payload.data());
    packet->size = static_cast<int>(payload.size());
    packet->stream_index = stream_index_;
    packet->time_base = sample_time_;
    packet->pts = packet->dts = frames_ * SAMPLES_PER_FRAME;
    packet->duration = SAMPLES_PER_FRAME;
    packet->flags |= AV_PKT_FLAG_KEY;
    ++frames_;
}

}  // namespace outside
