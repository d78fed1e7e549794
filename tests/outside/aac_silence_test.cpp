// The silent frame that stands in for an unusable ADTS frame decodes, with
// FFmpeg's AAC decoder, to 1024 zero samples in every channel of its
// configuration.

#include <gtest/gtest.h>

#include <cstring>

#include "aac_silence.h"
#include "adts_header.h"
#include "av_handles.h"

namespace outside {
namespace {

TEST(AacSilence, DecodesToZerosForEveryChannelConfiguration) {
    av_log_set_level(AV_LOG_QUIET);
    for (int object_type : {1, 2}) {  // Main, LC
        for (int channel_config = 1; channel_config <= 7; ++channel_config) {
            SCOPED_TRACE("object type " + std::to_string(object_type) + ", channel configuration " +
                         std::to_string(channel_config));
            AdtsHeader header;
            header.object_type = object_type;
            header.rate_index = 4;  // 44100 Hz
            header.channel_config = channel_config;
            CodecContext decoder(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_AAC)));
            ASSERT_TRUE(decoder);
            const std::array<uint8_t, 2> config = audio_specific_config(header);
            decoder->extradata = static_cast<uint8_t*>(av_mallocz(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy(decoder->extradata, config.data(), config.size());
            decoder->extradata_size = static_cast<int>(config.size());
            ASSERT_EQ(avcodec_open2(decoder.get(), nullptr, nullptr), 0);

            const std::vector<uint8_t> silence = silent_aac_frame(channel_config);
            Packet packet = make_packet();
            Frame frame = make_frame();
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(silence.size())), 0);
                std::memcpy(packet->data, silence.data(), silence.size());
                ASSERT_EQ(avcodec_send_packet(decoder.get(), packet.get()), 0);
                av_packet_unref(packet.get());
                ASSERT_EQ(avcodec_receive_frame(decoder.get(), frame.get()), 0);
                EXPECT_EQ(frame->nb_samples, 1024);
                EXPECT_EQ(frame->ch_layout.nb_channels, adts_channels(header));
                ASSERT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
                for (int channel = 0; channel < frame->ch_layout.nb_channels; ++channel) {
                    const float* samples = reinterpret_cast<const float*>(frame->extended_data[channel]);
                    for (int s = 0; s < frame->nb_samples; ++s)
                        ASSERT_EQ(samples[s], 0.0f) << "channel " << channel << ", sample " << s;
                }
                av_frame_unref(frame.get());
            }
        }
    }
}

}  // namespace
}  // namespace outside
