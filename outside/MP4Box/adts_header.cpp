/*
 * Parses the seven fixed ADTS header bytes into an AdtsHeader, then maps its fields to a sample
 * rate, a channel count and the two-byte AudioSpecificConfig of an MP4 track.
 */
#include "adts_header.h"

#include "adts_rates.h"

namespace outside {
namespace {

// Channel configuration -> channels.
constexpr int ADTS_CHANNELS[] = {0, 1, 2, 3, 4, 5, 6, 8};

}  // namespace

bool read_adts_header(const uint8_t* data, size_t size, AdtsHeader& header) {
    // The mask 0xf6 checks the last four syncword bits and the two layer bits, and lets the ID and
    // protection_absent bits vary.
    if (size < ADTS_HEADER_SIZE || data[0] != 0xff || (data[1] & 0xf6) != 0xf0)  // syncword, layer 0
        return false;
    // protection_absent 0 means a two-byte CRC follows the fixed header.
    const bool has_crc = (data[1] & 0x01) == 0;
    header.object_type = (data[2] >> 6) + 1;
    header.rate_index = (data[2] >> 2) & 0x0f;
    header.channel_config = ((data[2] & 0x01) << 2) | (data[3] >> 6);
    // The 13-bit frame length spans bytes 3 to 5.
    header.frame_size = (static_cast<size_t>(data[3] & 0x03) << 11) | (static_cast<size_t>(data[4]) << 3) |
                        (data[5] >> 5);
    const int raw_blocks = (data[6] & 0x03) + 1;
    header.header_size = has_crc ? ADTS_HEADER_SIZE + 2 : ADTS_HEADER_SIZE;
    // Configuration 0, more than one raw data block and rate indices past the table are refused.
    return header.rate_index < static_cast<int>(bytes::ADTS_RATE_COUNT) && header.channel_config != 0 &&
           raw_blocks == 1 && header.frame_size >= header.header_size;
}

int adts_sample_rate(const AdtsHeader& header) {
    return static_cast<int>(bytes::ADTS_RATES[header.rate_index]);
}

int adts_channels(const AdtsHeader& header) {
    return ADTS_CHANNELS[header.channel_config];
}

// Example: object type 2, rate index 4, configuration 2 gives 0x1000 | 0x200 | 0x10 = 0x1210, so
// the bytes 0x12 0x10.
std::array<uint8_t, 2> audio_specific_config(const AdtsHeader& header) {
    // Object type (5 bits), frequency index (4), channel configuration (4),
    // GASpecificConfig zeros (3).
    const unsigned config = (static_cast<unsigned>(header.object_type) << 11) |
                            (static_cast<unsigned>(header.rate_index) << 7) |
                            (static_cast<unsigned>(header.channel_config) << 3);
    return {static_cast<uint8_t>(config >> 8), static_cast<uint8_t>(config)};
}

}  // namespace outside
