#include "adts.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "media.h"
#include "media_frames.h"

namespace outside_test {

std::vector<RawFrame> raw_aac_frames(const std::string& adts_path) {
    const std::string bytes = file_bytes(adts_path);
    const testmedia::AudioFrames frames = testmedia::adts_frames(testmedia::Bytes(bytes.begin(), bytes.end()));
    if (!frames.error.empty())
        throw std::runtime_error(adts_path + ": " + frames.error);
    return frames.frames;
}

std::string adts_frame(const RawFrame& raw, int rate, int channel_config) {
    constexpr int RATES[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    const auto found = std::find(std::begin(RATES), std::end(RATES), rate);
    if (found == std::end(RATES))
        throw std::invalid_argument("no ADTS sampling frequency index for " + std::to_string(rate));
    const unsigned rate_index = static_cast<unsigned>(found - std::begin(RATES));
    const unsigned object_type = 2;  // LC
    const size_t length = raw.size() + 7;
    const unsigned char header[7] = {
        0xff,
        0xf1,  // MPEG-4, layer 0, no CRC
        static_cast<unsigned char>(((object_type - 1) << 6) | (rate_index << 2) | (channel_config >> 2)),
        static_cast<unsigned char>(((channel_config & 3) << 6) | (length >> 11)),
        static_cast<unsigned char>(length >> 3),
        static_cast<unsigned char>(((length & 7) << 5) | 0x1f),  // buffer fullness 0x7ff
        0xfc,  // one raw data block
    };
    std::string frame(reinterpret_cast<const char*>(header), sizeof header);
    frame.append(raw.begin(), raw.end());
    return frame;
}

}  // namespace outside_test
