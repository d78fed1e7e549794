#pragma once
// AAC-LC with FFmpeg's own encoder: planar float samples in, packets out.

#include <cstdint>
#include <functional>

#include "av_handles.h"
#include "wav_reader.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace outside {

// Takes each packet as it comes (timestamps in packet->time_base); may take its data.
using PacketSink = std::function<void(AVPacket*)>;

class AacEncoder {
public:
    AacEncoder(int sample_rate, int channels, int64_t bit_rate, PacketSink sink);
    ~AacEncoder();
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    // The samples of each packet, and the silent samples before the first
    // sample given (the priming).
    int frame_size() const { return encoder_->frame_size; }
    int priming() const { return encoder_->initial_padding; }
    // The track's parameters, for the stream the packets go into.
    void describe(AVStream* stream) const;

    void encode(const Planes& planes);
    // Encodes what is left and drains the encoder.
    void finish();
    int64_t samples() const { return samples_in_; }

private:
    void encode_frame(int samples);
    void send(const AVFrame* frame);

    PacketSink sink_;
    CodecContext encoder_;
    AVAudioFifo* fifo_ = nullptr;
    int64_t samples_in_ = 0;
    int64_t samples_encoded_ = 0;
    Packet packet_;
};

}  // namespace outside
