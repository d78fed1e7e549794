// The silent frame that stands in for an unusable ADTS frame decodes, with
// FFmpeg's AAC decoder, to 1024 zero samples in every channel of its
// configuration.

#include <gtest/gtest.h>

#include <cstring>

#include "aac_silence.h"
#include "adts_header.h"
#include "av_handles.h"
#include "decoded_silence.h"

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

            outside_test::expect_three_silent_frames(decoder.get(), silent_aac_frame(channel_config), 1024,
                                                     adts_channels(header));
        }
    }
}

}  // namespace
}  // namespace outside
