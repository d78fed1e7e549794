#pragma once
// What the check reads of audio frames: Layer III headers, the AAC
// AudioSpecificConfig, and which frames are silence a writer put in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mp4check {

struct Mp3Frame {
    int version = 1;          // 1 for MPEG-1, 2 for MPEG-2 and 2.5
    uint32_t sample_rate = 0;
    uint32_t channels = 0;    // 1 for mono, 2 otherwise
    bool crc = false;
    uint32_t size = 0;        // header included
    uint32_t samples = 0;     // per channel
};

// The Layer III header at the start of `data`; none unless there is one of
// a known version, rate and bit rate.
std::optional<Mp3Frame> mp3_frame(const uint8_t* data, size_t size);

// A Xing or Info frame at the head of a stream: it carries no sound, only
// the stream's facts; `trimmed` counts the samples a decoder leaves out at
// its start and end (the LAME encoder delay and padding), 0 when unsaid.
struct Mp3InfoFrame {
    uint32_t trimmed = 0;
};
std::optional<Mp3InfoFrame> mp3_info_frame(const uint8_t* data, size_t size);

struct AacConfig {
    uint32_t object_type = 0;  // 2: AAC LC
    uint32_t sample_rate = 0;
    uint32_t channel_config = 0;
    unsigned rate_index = 0;   // 15 when the rate is written out
};

// An AudioSpecificConfig; none when it is too short.
std::optional<AacConfig> aac_config(const std::vector<uint8_t>& config);

// A raw AAC frame made only of channels without bands (long windows, no
// tools): the silence a writer puts where a stream had no frame.
bool silent_aac_frame(const uint8_t* data, size_t size);
// A Layer III frame whose side information and main data are all zero.
bool silent_mp3_frame(const uint8_t* data, size_t size);

}  // namespace mp4check
