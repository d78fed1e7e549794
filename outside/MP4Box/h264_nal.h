#pragma once
// NAL units of an H.264 Annex B byte stream.

#include <cstddef>
#include <cstdint>

namespace outside {

enum NalType : int {
    NAL_SLICE = 1,
    NAL_PARTITION_A = 2,
    NAL_IDR_SLICE = 5,
    NAL_SEI = 6,
    NAL_SPS = 7,
    NAL_PPS = 8,
    NAL_AUD = 9,
};

// The position just after the first 00 00 01 that begins at or after FROM,
// or END when there is none.
const uint8_t* after_start_code(const uint8_t* from, const uint8_t* end);

inline bool is_slice(int type) {
    return type >= NAL_SLICE && type <= NAL_IDR_SLICE;
}

}  // namespace outside
