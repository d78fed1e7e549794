#pragma once
// ADTS frame headers, and the MP4 track configuration they give.

#include <array>
#include <cstddef>
#include <cstdint>

namespace outside {

struct AdtsHeader {
    int object_type = 0;      // MPEG-4 audio object type (profile + 1)
    int rate_index = 0;
    int channel_config = 0;
    size_t header_size = 0;   // 7, or 9 with a CRC
    size_t frame_size = 0;    // header included
};

constexpr size_t ADTS_HEADER_SIZE = 7;     // without the CRC
constexpr size_t ADTS_MAX_FRAME_SIZE = 8191;

// The ADTS header at DATA, or false unless DATA starts with a header that
// this tool can take: the syncword, layer 0, a known sampling rate, channel
// configuration 1 to 7, one raw data block, and a frame length that holds
// the header. Whether the frame fits in the file is not looked at.
bool read_adts_header(const uint8_t* data, size_t size, AdtsHeader& header);

// Hz of a valid header's sampling frequency index.
int adts_sample_rate(const AdtsHeader& header);
// Channels of a valid header's channel configuration.
int adts_channels(const AdtsHeader& header);

// The AudioSpecificConfig of the header's object type, rate and channels.
std::array<uint8_t, 2> audio_specific_config(const AdtsHeader& header);

}  // namespace outside
