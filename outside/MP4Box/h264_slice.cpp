/*
 * Reads the first three Exp-Golomb fields of a slice header after the NAL header byte, and
 * compares two slices to tell whether they may belong to one picture.
 */
#include "h264_slice.h"

#include "bit_reader.h"
#include "h264_nal.h"

namespace outside {

std::optional<Slice> read_slice(const uint8_t* nal, size_t size) {
    if (size < 2)
        return std::nullopt;
    bytes::BitReader bits(nal + 1, size - 1, bytes::BitReader::Escapes::Removed);
    const std::optional<uint32_t> first_mb = bits.unsigned_golomb();
    const std::optional<uint32_t> type = first_mb ? bits.unsigned_golomb() : std::nullopt;
    const std::optional<uint32_t> pps_id = type ? bits.unsigned_golomb() : std::nullopt;
    if (!pps_id || *type > 9 || *pps_id > 255)
        return std::nullopt;
    // The NAL type is the header's low 5 bits; reference means nal_ref_idc (bits 0x60) is not
    // zero.
    return Slice{nal[0] & 0x1f, (nal[0] & 0x60) != 0, *first_mb, static_cast<int>(*type), *pps_id};
}

bool continues_picture(const Slice& previous, const Slice& next) {
    return next.pps_id == previous.pps_id && (next.nal_type == NAL_IDR_SLICE) == (previous.nal_type == NAL_IDR_SLICE) &&
           next.reference == previous.reference && next.first_mb > previous.first_mb;
}

}  // namespace outside
