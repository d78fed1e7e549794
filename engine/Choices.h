#pragma once
// What the window offers and tovrane-cli takes by name: the AAC bit rates
// for MP3 sources and the video frame rates; and the NTSC rates, which have
// a decimal name of their own.

#include <cstdint>

namespace tovrane {

struct TBitrateItem {
    const char* Name;  // "128K"
    int32_t Value;     // bit/s
};

// In the window's order; the first is the default.
inline constexpr TBitrateItem BITRATE_ITEMS[] = {{"128K", 128000}, {"192K", 192000}, {"256K", 256000}};

// The frame rates of the window, in its order.
inline constexpr const char* FRAME_RATE_ITEMS[] = {"23.976", "25.000", "29.970"};

struct TNtscRate {
    uint64_t Num, Den;
    const char* Text;  // as the multiplexer takes it
};

inline constexpr TNtscRate NTSC_RATES[] = {{24000, 1001, "23.976"}, {30000, 1001, "29.970"}, {60000, 1001, "59.940"}};

}  // namespace tovrane
