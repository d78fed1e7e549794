// The start of a slice header: read through emulation prevention bytes,
// nothing from a header that does not parse, and which slices can be of one
// picture.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "h264_slice.h"

namespace outside {
namespace {

// Each nal starts with its one-byte NAL header. 0x41 is nal_ref_idc 2 and type 1, while 0x01 has
// nal_ref_idc 0, so reference is false. Exp-Golomb fields follow, with their bit strings in the
// trailing comments. For 0x41 0xe0, the bits after the header are 1, 1, 1, which read as first_mb
// 0, slice_type 0 and pps_id 0. The null cases are a slice_type above 9, a pps_id above 255, bits
// ending inside a field, and 32 leading zeros, which ue(v) cannot hold.
TEST(Slice, ReadsFirstMbTypeAndParameterSet) {
    const struct {
        const char* what;
        std::vector<uint8_t> nal;
        std::optional<Slice> slice;  // nal_type, reference, first_mb, type, pps_id
    } cases[] = {
        // first_mb_in_slice 0 ("1"), slice_type as ue(v), pic_parameter_set_id 0 ("1").
        {"P (0)", {0x41, 0xe0}, Slice{1, true, 0, 0, 0}},          // 1 1 1
        {"B (1)", {0x01, 0xa8}, Slice{1, false, 0, 1, 0}},         // 1 010 1
        {"I (2)", {0x21, 0xb8}, Slice{1, true, 0, 2, 0}},          // 1 011 1
        {"SP (3)", {0x21, 0x92}, Slice{1, true, 0, 3, 0}},         // 1 00100 1
        {"SI (4)", {0x21, 0x96}, Slice{1, true, 0, 4, 0}},         // 1 00101 1
        {"I (7), IDR", {0x65, 0x88, 0x80}, Slice{5, true, 0, 7, 0}},  // 1 0001000 1
        {"SI (9)", {0x21, 0x8a, 0x80}, Slice{1, true, 0, 9, 0}},   // 1 0001010 1
        {"partition A", {0x22, 0xb8}, Slice{2, true, 0, 2, 0}},
        // first_mb_in_slice 1 ("010"), slice_type 7, pic_parameter_set_id 2 ("011").
        {"second slice", {0x21, 0x42, 0x18}, Slice{1, true, 1, 7, 2}},  // 010 0001000 011
        // first_mb_in_slice 2^22 - 1 (22 zeros, 1, 22 zeros), slice_type 7,
        // pps 0: 00 00 02 00 00 00 80 80 with an emulation prevention byte
        // after each pair of zero bytes.
        {"emulation prevention", {0x21, 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x00, 0x88},
         Slice{1, true, 4194303, 7, 0}},
        {"slice_type 10", {0x21, 0x8b, 0x80}, std::nullopt},  // 1 0001011 1
        {"pic_parameter_set_id 256", {0x21, 0xb0, 0x08, 0x08}, std::nullopt},  // 1 011 0000000010000001
        {"header only", {0x21}, std::nullopt},
        {"cut in first_mb_in_slice", {0x21, 0x00}, std::nullopt},
        {"cut in slice_type", {0x21, 0x80}, std::nullopt},
        {"cut in pic_parameter_set_id", {0x21, 0xb0}, std::nullopt},
        {"32 leading zeros", {0x21, 0x00, 0x00, 0x03, 0x00, 0x00, 0x80}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The size passed includes the header byte, so read_slice reads the NAL type and reference
        // from the first byte itself.
        const std::optional<Slice> slice = read_slice(c.nal.data(), c.nal.size());
        // Presence is compared first, so the field checks below run only when both sides have a
        // slice.
        ASSERT_EQ(slice.has_value(), c.slice.has_value()) << c.what;
        if (!slice)
            continue;
        EXPECT_EQ(slice->nal_type, c.slice->nal_type) << c.what;
        EXPECT_EQ(slice->reference, c.slice->reference) << c.what;
        EXPECT_EQ(slice->first_mb, c.slice->first_mb) << c.what;
        EXPECT_EQ(slice->type, c.slice->type) << c.what;
        EXPECT_EQ(slice->pps_id, c.slice->pps_id) << c.what;
    }
}

// Each false case differs from first in one thing: first_mb not after 0, another pps_id, an IDR
// type 5, or nal_ref_idc 0. Only the case that advances first_mb while keeping the rest continues
// the picture.
TEST(Slice, ContinuesAPictureOnlyWithTheSameSetsAndALaterMacroblock) {
    const Slice first{1, true, 0, 0, 0};
    const struct {
        const char* what;
        Slice next;
        bool continues;
    } cases[] = {
        {"later macroblock", {1, true, 120, 2, 0}, true},
        {"same macroblock", {1, true, 0, 0, 0}, false},
        {"other parameter set", {1, true, 120, 0, 1}, false},
        {"IDR after non-IDR", {5, true, 120, 2, 0}, false},
        {"non-reference after reference", {1, false, 120, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(continues_picture(first, c.next), c.continues) << c.what;
}

TEST(Slice, IntraSlicesAreIAndSi) {
    for (int type = 0; type <= 9; ++type)
        EXPECT_EQ(is_intra_slice(type), type == 2 || type == 4 || type == 7 || type == 9) << type;
}

}  // namespace
}  // namespace outside
