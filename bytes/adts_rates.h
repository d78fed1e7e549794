#pragma once
// The sampling rates of ADTS headers, for Quorvil's headers and MP4Box's
// reading of them. Standard library only.

#include <cstdint>
#include <iterator>
#include <optional>

namespace bytes {

// Sampling frequency index -> Hz (ISO/IEC 14496-3).
inline constexpr uint32_t ADTS_RATES[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                          22050, 16000, 12000, 11025, 8000,  7350};
inline constexpr unsigned ADTS_RATE_COUNT = std::size(ADTS_RATES);

// The index of RATE, none when the table lacks it.
constexpr std::optional<unsigned> adts_rate_index(uint32_t rate) {
    for (unsigned i = 0; i < ADTS_RATE_COUNT; ++i)
        if (ADTS_RATES[i] == rate) return i;
    return std::nullopt;
}

}  // namespace bytes
