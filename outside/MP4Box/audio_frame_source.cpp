/*
 * Turns an AudioFrameReader's steps into packets of one track: frames go out as read, and unusable
 * steps become copies of the track's silent frame. Every packet's timestamp is its index times the
 * frame duration. The constructor reads ahead to the first frame and keeps a copy, so that the
 * caller can learn the configuration and call add_track. next() then hands out any silence due,
 * that frame, and the rest in order. count_samples reads a second reader of the same stream for
 * the total.
 */
#include "audio_frame_source.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace outside {

AudioFrameSource::AudioFrameSource(std::unique_ptr<AudioFrameReader> reader, OpenReader open,
                                   std::optional<std::string> damage_name)
    : reader_(std::move(reader)), open_(std::move(open)), damage_name_(std::move(damage_name)) {
    AudioStep step;
    // Unusable stretches before the first frame are queued as silence, which next() hands out
    // before that frame.
    while ((step = reader_->next()).kind == AudioStep::Unusable)
        replace(step);
    if (step.kind == AudioStep::End)
        return;
    // The frame is copied because the reader's span is valid only until its next step.
    first_frame_.assign(step.sample.begin(), step.sample.end());
    first_due_ = true;
}

void AudioFrameSource::add_track(Mp4Output& output, const AudioTrack& track) {
    // A time base of one sample lets timestamps count samples directly.
    sample_time_ = {1, track.sample_rate};
    frame_samples_ = track.frame_samples;
    silence_ = track.silence;

    AVStream* stream = output.add_stream();
    stream_index_ = stream->index;
    stream->time_base = sample_time_;
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = track.codec;
    parameters->sample_rate = track.sample_rate;
    parameters->frame_size = track.frame_samples;
    av_channel_layout_default(&parameters->ch_layout, track.channels);
    if (track.config.empty())
        return;
    // The extra padding, zeroed by av_mallocz, is what FFmpeg requires past the end of extradata.
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(track.config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata)
        throw std::bad_alloc();
    std::memcpy(parameters->extradata, track.config.data(), track.config.size());
    parameters->extradata_size = static_cast<int>(track.config.size());
}

// A frame or the silent ones for each step, as next() hands them out.
int64_t AudioFrameSource::count_samples() {
    // A separate reader leaves the position of reader_ untouched.
    const std::unique_ptr<AudioFrameReader> counter = open_();
    int64_t frames = 0;
    for (AudioStep step; (step = counter->next()).kind != AudioStep::End;)
        frames += step.kind == AudioStep::Unusable ? step.frames : 1;
    return frames;
}

bool AudioFrameSource::next(AVPacket* packet) {
    // Queued silence goes out before any newer frame, so each later frame keeps its time.
    if (silent_frames_due_ > 0) {
        --silent_frames_due_;
        hand_out(packet, silence_);
        return true;
    }
    if (first_due_) {
        first_due_ = false;
        hand_out(packet, first_frame_);
        return true;
    }
    const AudioStep step = reader_->next();
    switch (step.kind) {
    case AudioStep::End:
        report_damage();
        return false;
    case AudioStep::Unusable:
        replace(step);
        // replace added step.frames, which is at least 1, and this call hands out one of them.
        --silent_frames_due_;
        hand_out(packet, silence_);
        return true;
    case AudioStep::Frame:
        break;
    }
    hand_out(packet, step.sample);
    return true;
}

void AudioFrameSource::replace(const AudioStep& step) {
    silent_frames_due_ += step.frames;
    silent_frames_ += step.frames;
    replaced_bytes_ += step.bytes;
}

void AudioFrameSource::report_damage() const {
    if (damage_name_ && replaced_bytes_ > 0)
        std::fprintf(stderr, "MP4Box: %s: %llu bytes that are no frame of the stream replaced by %lld silent frames\n",
                     quoted(*damage_name_).c_str(), static_cast<unsigned long long>(replaced_bytes_),
                     static_cast<long long>(silent_frames_));
}

// The packet borrows the sample: it stays where it is until the next call.
void AudioFrameSource::hand_out(AVPacket* packet, std::span<const uint8_t> sample) {
    // The packet gets no buffer of its own, so the sample's storage must stay in place until the
    // next call.
    av_packet_unref(packet);
    packet->data = const_cast<uint8_t*>(sample.data());
    packet->size = static_cast<int>(sample.size());
    packet->stream_index = stream_index_;
    packet->time_base = sample_time_;
    // Example: with 1024 samples per frame, the fourth packet (frames_ 3) gets pts 3072.
    packet->pts = packet->dts = frames_ * frame_samples_;
    packet->duration = frame_samples_;
    packet->flags |= AV_PKT_FLAG_KEY;
    ++frames_;
}

}  // namespace outside
