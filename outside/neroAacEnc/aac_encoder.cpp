/*
 * Wraps FFmpeg's "aac" encoder. The constructor opens it for planar float samples at the given
 * rate and channel count, and a FIFO then collects the samples given to encode(). The encoder is
 * fed frames of exactly frame_size samples, apart from the remainder that finish() sends as a
 * last, shorter frame. Every packet is handed to the sink as soon as the encoder releases it.
 * Calls go in this order: describe() after construction, encode() any number of times, then
 * finish() once.
 */
#include "aac_encoder.h"

#include <new>
#include <utility>
#include <vector>

#include "av_errors.h"
#include "tool_error.h"

namespace outside {

AacEncoder::AacEncoder(int sample_rate, int channels, int64_t bit_rate, PacketSink sink)
    : sink_(std::move(sink)), packet_(make_packet()) {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec)
        throw ToolError("FFmpeg has no AAC encoder");
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_)
        throw std::bad_alloc();
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = sample_rate;
    // The default layout for the count, for example stereo for 2.
    av_channel_layout_default(&encoder_->ch_layout, channels);
    encoder_->bit_rate = bit_rate;
    encoder_->profile = FF_PROFILE_AAC_LOW;
    // Frame pts are counted in samples.
    encoder_->time_base = {1, sample_rate};
    // The codec configuration goes into extradata, which describe() copies into the stream for the
    // sample entry.
    encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check_av(avcodec_open2(encoder_.get(), codec, nullptr),
             "cannot encode " + std::to_string(channels) + " channels at " + std::to_string(sample_rate) + " Hz");


    // The FIFO starts with room for one frame, and av_audio_fifo_write grows it as needed.
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, encoder_->frame_size);
    if (!fifo_)
        throw std::bad_alloc();
}

AacEncoder::~AacEncoder() {
    av_audio_fifo_free(fifo_);
}

void AacEncoder::describe(AVStream* stream) const {
    stream->time_base = encoder_->time_base;
    check_av(avcodec_parameters_from_context(stream->codecpar, encoder_.get()), "out of memory");
}

// Every plane must be as long as the first one. With frame_size 1024, a block of 3000 samples
// encodes two frames and leaves 952 samples in the FIFO.
void AacEncoder::encode(const Planes& planes) {
    std::vector<void*> data;
    for (const std::vector<float>& plane : planes)
        data.push_back(const_cast<float*>(plane.data()));
    const int count = static_cast<int>(planes.front().size());
    // A short write means the FIFO could not grow.
    if (av_audio_fifo_write(fifo_, data.data(), count) < count)
        throw std::bad_alloc();
    samples_in_ += count;
    while (av_audio_fifo_size(fifo_) >= encoder_->frame_size)
        encode_frame(encoder_->frame_size);
}

// The null frame that follows the remainder switches the encoder to draining, so every packet it
// still holds comes out.
void AacEncoder::finish() {
    if (av_audio_fifo_size(fifo_) > 0)
        encode_frame(av_audio_fifo_size(fifo_));
    send(nullptr);
}

void AacEncoder::encode_frame(int samples) {
    Frame frame = make_frame();
    frame->nb_samples = samples;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = encoder_->sample_rate;
    check_av(av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout), "out of memory");
    check_av(av_frame_get_buffer(frame.get(), 0), "out of memory");
    av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), samples);
    // pts is the count of samples fed before this frame, so the third frame of 1024 samples has
    // pts 2048.
    frame->pts = samples_encoded_;
    samples_encoded_ += samples;
    send(frame.get());
}

// Sends FRAME (null: the end) and writes every packet the encoder has ready.
void AacEncoder::send(const AVFrame* frame) {
    check_av(avcodec_send_frame(encoder_.get(), frame), "cannot encode");
    for (;;) {
        const int result = avcodec_receive_packet(encoder_.get(), packet_.get());
        // EAGAIN means the encoder needs more input; EOF means it has been fully drained.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        check_av(result, "cannot encode");
        packet_->time_base = encoder_->time_base;
        sink_(packet_.get());
        // The sink may already have moved the data out. Unref leaves the packet empty either way,
        // ready to be received into again.
        av_packet_unref(packet_.get());
    }
}

}  // namespace outside
