#pragma once
// What the header of an H.264 slice tells about its picture.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace outside {

struct Slice {
    int nal_type = 0;
    bool reference = false;   // nal_ref_idc not 0
    uint32_t first_mb = 0;    // first_mb_in_slice
    int type = 0;             // slice_type, 0 to 9
    uint32_t pps_id = 0;      // pic_parameter_set_id
};

// The slice of a slice NAL unit (NAL_SLICE, NAL_IDR_SLICE or data partition
// A; NAL is the unit from its header byte on, emulation prevention bytes
// included), or empty when its header does not parse.
std::optional<Slice> read_slice(const uint8_t* nal, size_t size);

// I and SI slices refer to no other picture.
inline bool is_intra_slice(int type) {
    return type % 5 == 2 || type % 5 == 4;
}

// Whether NEXT can be a later slice of PREVIOUS's picture: the same
// parameter set, IDR or not, reference or not, and a later first macroblock
// (slices in any order are not taken).
bool continues_picture(const Slice& previous, const Slice& next);

}  // namespace outside
