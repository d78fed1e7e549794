#pragma once
// AAC-LC with FFmpeg's own encoder, into an MP4 audio track.

#include <cstdint>

#include "av_handles.h"
#include "mp4_output.h"
#include "wav_reader.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace outside {

class AacEncoder {
public:
    // Adds the track to OUTPUT; call before OUTPUT's header is written.
    AacEncoder(int sample_rate, int channels, int64_t bit_rate, Mp4Output& output);
    ~AacEncoder();
    AacEncoder(const AacEncoder&) = delete;
    AacEncoder& operator=(const AacEncoder&) = delete;

    void encode(const Planes& planes);
    // Encodes what is left and drains the encoder.
    void finish();
    int64_t samples() const { return samples_in_; }

private:
    void encode_frame(int samples);
    void send(const AVFrame* frame);

    Mp4Output& output_;
    CodecContext encoder_;
    int stream_index_ = 0;
    AVAudioFifo* fifo_ = nullptr;
    int64_t samples_in_ = 0;
    int64_t samples_encoded_ = 0;
    Packet packet_;
};

}  // namespace outside
