#include "wav_reader.h"

#include <cstring>
#include <iterator>

#include "tool_error.h"

namespace outside {
namespace {

float from_u8(const uint8_t* p) {
    return (p[0] - 128) / 128.0f;
}
float from_s16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
}
float from_s24(const uint8_t* p) {
    const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8;
    return value / 8388608.0f;
}
float from_s32(const uint8_t* p) {
    const int32_t value = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    return static_cast<float>(value / 2147483648.0);
}
float from_f32(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, sizeof value);  // little-endian hosts only, as WAV is
    return value;
}

struct PcmFormat {
    AVCodecID codec;
    int sample_size;
    float (*convert)(const uint8_t*);
};

constexpr PcmFormat PCM_FORMATS[] = {
    {AV_CODEC_ID_PCM_U8, 1, from_u8},    {AV_CODEC_ID_PCM_S16LE, 2, from_s16}, {AV_CODEC_ID_PCM_S24LE, 3, from_s24},
    {AV_CODEC_ID_PCM_S32LE, 4, from_s32}, {AV_CODEC_ID_PCM_F32LE, 4, from_f32},
};

}  // namespace

WavReader::WavReader(const std::string& path)
    : path_(path), input_(open_input(path, "wav")), packet_(make_packet()) {
    if (input_->nb_streams != 1 || input_->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        throw ToolError(quoted(path) + " is not a WAV audio file");
    stream_ = input_->streams[0];
    for (const PcmFormat& format : PCM_FORMATS) {
        if (format.codec == stream_->codecpar->codec_id) {
            convert_ = format.convert;
            sample_size_ = format.sample_size;
        }
    }
    if (!convert_)
        throw ToolError(quoted(path) + " is not PCM audio (" + avcodec_get_name(stream_->codecpar->codec_id) + ")");
    if (channels() < 1 || sample_rate() < 1)
        throw ToolError(quoted(path) + " has no channels or no sample rate");
}

bool WavReader::next(Planes& planes) {
    for (;;) {
        const int result = av_read_frame(input_.get(), packet_.get());
        if (result == AVERROR_EOF)
            return false;
        check_av(result, "cannot read " + quoted(path_));
        const size_t channel_count = static_cast<size_t>(channels());
        const size_t frame_size = channel_count * static_cast<size_t>(sample_size_);
        // A cut last sample frame is dropped.
        const size_t samples = static_cast<size_t>(packet_->size) / frame_size;
        planes.assign(channel_count, std::vector<float>(samples));
        const uint8_t* data = packet_->data;
        for (size_t i = 0; i < samples; ++i)
            for (size_t channel = 0; channel < channel_count; ++channel, data += sample_size_)
                planes[channel][i] = convert_(data);
        av_packet_unref(packet_.get());
        if (samples > 0)
            return true;
    }
}

}  // namespace outside
