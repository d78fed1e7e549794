// The slice type read from a slice header: through emulation prevention
// bytes, and nothing from a header that does not parse.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "h264_slice.h"

namespace outside {
namespace {

TEST(SliceType, ReadsTheTypeAfterFirstMbInSlice) {
    const struct {
        const char* what;
        std::vector<uint8_t> nal;
        std::optional<int> type;
    } cases[] = {
        // first_mb_in_slice 0 ("1"), then slice_type as ue(v).
        {"P (0)", {0x41, 0xc0}, 0},              // 1 1
        {"B (1)", {0x01, 0xa0}, 1},              // 1 010
        {"I (2)", {0x21, 0xb0}, 2},              // 1 011
        {"SP (3)", {0x21, 0x90}, 3},             // 1 00100
        {"SI (4)", {0x21, 0x94}, 4},             // 1 00101
        {"P (5)", {0x41, 0x98}, 5},              // 1 00110
        {"I (7)", {0x65, 0x88}, 7},              // 1 0001000
        {"SI (9)", {0x21, 0x8a}, 9},             // 1 0001010
        // first_mb_in_slice 1 ("010"), slice_type 7.
        {"second slice", {0x21, 0x42, 0x00}, 7},  // 010 0001000
        // first_mb_in_slice 2^22 - 1 (22 zeros, 1, 22 zeros), slice_type 7:
        // 00 00 02 00 00 00 80 with an emulation prevention byte after
        // each pair of zero bytes.
        {"emulation prevention", {0x21, 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x00, 0x80}, 7},
        {"slice_type 10", {0x21, 0x8b}, std::nullopt},  // 1 0001011
        {"header only", {0x21}, std::nullopt},
        {"cut in first_mb_in_slice", {0x21, 0x00}, std::nullopt},
        {"cut in slice_type", {0x21, 0x80}, std::nullopt},
        {"32 leading zeros", {0x21, 0x00, 0x00, 0x03, 0x00, 0x00, 0x80}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slice_type(c.nal.data(), c.nal.size()), c.type) << c.what;
}

TEST(SliceType, IntraSlicesAreIAndSi) {
    for (int type = 0; type <= 9; ++type)
        EXPECT_EQ(is_intra_slice(type), type == 2 || type == 4 || type == 7 || type == 9) << type;
}

}  // namespace
}  // namespace outside
