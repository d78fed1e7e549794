#pragma once
// A raw AAC frame of silence (1024 samples) for a channel configuration:
// its channel elements (one SCE or CPE for mono or stereo) in the order the
// configuration lists them, each without spectral data (max_sfb 0), then
// END. Good for AAC Main, LC, SSR and LTP alike.

#include <cstdint>
#include <vector>

namespace outside {

// CHANNEL_CONFIG is 1 to 7.
std::vector<uint8_t> silent_aac_frame(int channel_config);

}  // namespace outside
