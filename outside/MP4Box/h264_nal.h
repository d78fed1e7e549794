#pragma once
// NAL units of an H.264 Annex B byte stream.

#include <cstddef>
#include <cstdint>

#include "start_code.h"

namespace outside {

using bytes::NalType;
using enum bytes::NalType;

// The position just after the first 00 00 01 that begins at or after FROM,
// or END when there is none. The reader finds a code that spans two reads
// by keeping its bytes before the next search (h264_access_units.cpp).
inline const uint8_t* after_start_code(const uint8_t* from, const uint8_t* end) {
    const uint8_t* const code = bytes::find_start_code(from, end);
    return code == end ? end : code + 3;
}

inline bool is_slice(int type) {
    return type >= NAL_SLICE && type <= NAL_IDR_SLICE;
}

}  // namespace outside
