#pragma once
// The slice type from the header of an H.264 slice.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace outside {

// The slice_type (0 to 9) of a slice NAL unit (NAL_SLICE, NAL_IDR_SLICE or
// data partition A; NAL is the unit from its header byte on, emulation
// prevention bytes included), or empty when its header does not parse.
std::optional<int> slice_type(const uint8_t* nal, size_t size);

// I and SI slices refer to no other picture.
inline bool is_intra_slice(int type) {
    return type % 5 == 2 || type % 5 == 4;
}

}  // namespace outside
