#include "decoded_silence.h"

#include <gtest/gtest.h>

#include <cstring>

namespace outside_test {

void expect_three_silent_frames(AVCodecContext* decoder, const std::vector<uint8_t>& frame, int samples, int channels) {
    outside::Packet packet = outside::make_packet();
    outside::Frame decoded = outside::make_frame();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(frame.size())), 0);
        std::memcpy(packet->data, frame.data(), frame.size());
        ASSERT_EQ(avcodec_send_packet(decoder, packet.get()), 0);
        // Unreferenced after each send, so the next av_new_packet does not leave the previous
        // buffer behind.
        av_packet_unref(packet.get());
        // Each packet sent must yield its frame at once, with no decoder delay.
        ASSERT_EQ(avcodec_receive_frame(decoder, decoded.get()), 0);
        EXPECT_EQ(decoded->nb_samples, samples);
        EXPECT_EQ(decoded->ch_layout.nb_channels, channels);
        ASSERT_EQ(decoded->format, AV_SAMPLE_FMT_FLTP);
        for (int channel = 0; channel < decoded->ch_layout.nb_channels; ++channel) {
            const float* values = reinterpret_cast<const float*>(decoded->extended_data[channel]);
            for (int s = 0; s < decoded->nb_samples; ++s)
                ASSERT_EQ(values[s], 0.0f) << "channel " << channel << ", sample " << s;
        }
        av_frame_unref(decoded.get());
    }
}

}  // namespace outside_test
