/*
 * Builds the avcC record from a track's parameter sets. Units whose type is SPS go to one list and
 * all others to the PPS list, each checked for size and count. The header copies profile,
 * compatibility and level from the first SPS, and each set follows with a 2-byte length. For
 * profiles other than 66, 77 and 88, the record ends with the chroma format and bit depths read
 * from that SPS.
 */
#include "h264_configuration.h"

#include <optional>

#include "bit_reader.h"
#include "h264_nal.h"
#include "tool_error.h"

namespace outside {
namespace {

// The SPS count shares its byte with three set bits (0xE0 | count), which leaves it 5 bits; the
// PPS count has a whole byte; each set length has 2 bytes.
constexpr size_t MAX_SPS = 31;
constexpr size_t MAX_PPS = 255;
constexpr size_t MAX_SET_SIZE = 0xFFFF;

// The profiles whose SPS carries chroma_format_idc and the bit depths.
bool has_chroma_format(unsigned profile) {
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83:
    case 86: case 118: case 128: case 138: case 139: case 134:
        return true;
    default:
        return false;
    }
}

struct ChromaFormat {
    uint32_t chroma_format_idc = 1;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
};

ChromaFormat read_chroma_format(const std::vector<uint8_t>& sps) {
    ChromaFormat format;
    // sps[1] is profile_idc; other profiles keep the defaults, chroma format 1 and 8-bit samples.
    if (!has_chroma_format(sps[1]))
        return format;
    bytes::BitReader bits(sps.data() + 1, sps.size() - 1, bytes::BitReader::Escapes::Removed);
    // profile_idc, the constraint flags, level_idc, seq_parameter_set_id
    const bool read = bits.bits(24) && bits.unsigned_golomb();
    std::optional<uint32_t> chroma = read ? bits.unsigned_golomb() : std::nullopt;
    // A chroma_format_idc of 3 is followed by separate_colour_plane_flag; when that bit is
    // missing, the read fails.
    if (chroma && *chroma == 3 && !bits.bit())
        chroma.reset();
    const std::optional<uint32_t> luma = chroma ? bits.unsigned_golomb() : std::nullopt;
    const std::optional<uint32_t> chroma_depth = luma ? bits.unsigned_golomb() : std::nullopt;
    if (!chroma_depth)
        throw ToolError("the SPS ends before its chroma format");
    return {*chroma, *luma, *chroma_depth};
}

void append_sets(std::vector<uint8_t>& record, const std::vector<const std::vector<uint8_t>*>& sets) {
    for (const std::vector<uint8_t>* set : sets) {
        record.push_back(static_cast<uint8_t>(set->size() >> 8));
        record.push_back(static_cast<uint8_t>(set->size()));
        record.insert(record.end(), set->begin(), set->end());
    }
}

}  // namespace

std::vector<uint8_t> avc_configuration(const std::vector<std::vector<uint8_t>>& sets) {
    std::vector<const std::vector<uint8_t>*> sps;
    std::vector<const std::vector<uint8_t>*> pps;
    for (const std::vector<uint8_t>& set : sets) {
        if (set.size() > MAX_SET_SIZE)
            throw ToolError("a parameter set of " + std::to_string(set.size()) + " bytes is too large");
        ((set[0] & 0x1f) == NAL_SPS ? sps : pps).push_back(&set);
    }
    // The header copies bytes 1 to 3 of the first SPS, so that SPS needs at least four bytes.
    if (sps.empty() || pps.empty() || sps[0]->size() < 4)
        throw ToolError("no SPS and PPS to configure the track with");
    if (sps.size() > MAX_SPS || pps.size() > MAX_PPS)
        throw ToolError("too many parameter sets");
    const std::vector<uint8_t>& first = *sps[0];
    // Version, profile, compatibility, level, 4-byte lengths, the SPS count.
    std::vector<uint8_t> record = {1, first[1], first[2], first[3], 0xFF, static_cast<uint8_t>(0xE0 | sps.size())};
    append_sets(record, sps);
    record.push_back(static_cast<uint8_t>(pps.size()));
    append_sets(record, pps);
    if (first[1] != 66 && first[1] != 77 && first[1] != 88) {
        const ChromaFormat format = read_chroma_format(first);
        // Each value sits under set reserved bits: for example, bit_depth_luma_minus8 of 2 (10-bit
        // samples) gives 0xFA.
        record.push_back(static_cast<uint8_t>(0xFC | format.chroma_format_idc));
        record.push_back(static_cast<uint8_t>(0xF8 | format.bit_depth_luma_minus8));
        record.push_back(static_cast<uint8_t>(0xF8 | format.bit_depth_chroma_minus8));
        record.push_back(0);  // no SPS extensions
    }
    return record;
}

}  // namespace outside
