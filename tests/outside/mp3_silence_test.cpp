// The silent frame that stands in for damage in an MP3 stream decodes, with
// FFmpeg's MP3 decoder checking CRCs, to zeros in every channel: for each
// version and sampling rate, channel mode, CRC, padding and bit rate that
// the track's first header may have.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "av_handles.h"
#include "decoded_silence.h"
#include "mp3_header.h"
#include "mp3_silence.h"

namespace outside {
namespace {

struct FirstHeader {
    std::string what;
    Mp3Header header;
    int frame_samples;
};

// Layer III headers of every version, rate, channel mode (stereo, joint
// stereo with MS and intensity stereo on and off, dual channel, mono), with
// and without CRC and padding, at the lowest and highest bit rates.
std::vector<FirstHeader> every_kind_of_first_header() {
    const int versions[] = {3, 2, 0};  // MPEG-1, MPEG-2, MPEG-2.5
    const int modes[][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {3, 0}};  // mode, mode extension
    std::vector<FirstHeader> headers;
    for (int version : versions)
        for (int rate_index = 0; rate_index < 3; ++rate_index)
            for (const auto& mode : modes)
                for (int crc = 0; crc < 2; ++crc)
                    for (int padding = 0; padding < 2; ++padding)
                        for (int bit_rate_index : {1, 14}) {
                            const uint8_t bytes[] = {
                                0xff,
                                static_cast<uint8_t>(0xe0 | version << 3 | 1 << 1 | (1 - crc)),  // Layer III
                                static_cast<uint8_t>(bit_rate_index << 4 | rate_index << 2 | padding << 1),
                                static_cast<uint8_t>(mode[0] << 6 | mode[1] << 4 | 0x04),  // original
                            };
                            FirstHeader first{"version " + std::to_string(version) + ", rate " +
                                                  std::to_string(rate_index) + ", mode " + std::to_string(mode[0]) +
                                                  "/" + std::to_string(mode[1]) + ", CRC " + std::to_string(crc) +
                                                  ", padding " + std::to_string(padding) + ", bit rate " +
                                                  std::to_string(bit_rate_index),
                                              {},
                                              version == 3 ? 1152 : 576};
                            EXPECT_TRUE(read_mp3_header(bytes, sizeof bytes, first.header)) << first.what;
                            headers.push_back(first);
                        }
    return headers;
}

TEST(Mp3Silence, DecodesToZerosForEveryKindOfFirstHeader) {
    av_log_set_level(AV_LOG_QUIET);
    for (const FirstHeader& first : every_kind_of_first_header()) {
        SCOPED_TRACE(first.what);
        const Mp3Header& header = first.header;
        const std::vector<uint8_t> silence = silent_mp3_frame(header);
        ASSERT_EQ(silence.size(), header.frame_size);
        EXPECT_TRUE(std::equal(header.bytes.begin(), header.bytes.end(), silence.begin()));

        CodecContext decoder(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_MP3)));
        ASSERT_TRUE(decoder);
        decoder->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
        ASSERT_EQ(avcodec_open2(decoder.get(), nullptr, nullptr), 0);
        outside_test::expect_three_silent_frames(decoder.get(), silence, first.frame_samples, header.channels);
    }
}

}  // namespace
}  // namespace outside
