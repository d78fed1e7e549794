// Start codes found wherever they stand: against a byte-by-byte search, in
// bytes dense with zeros, from every starting position.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "h264_nal.h"

namespace outside {
namespace {

const uint8_t* naive_after_start_code(const uint8_t* from, const uint8_t* end) {
    for (const uint8_t* at = from; end - at >= 3; ++at)
        if (at[0] == 0 && at[1] == 0 && at[2] == 1)
            return at + 3;
    return end;
}

TEST(StartCode, FoundAsAByteByByteSearchFindsIt) {
    std::mt19937 random(7);
    // Mostly zeros and ones, so that pairs, runs and start codes fall at
    // every offset within and across the 16-byte blocks of the search.
    const struct {
        const char* what;
        int zero_percent;
        int one_percent;
    } mixes[] = {{"sparse", 2, 2}, {"dense", 45, 30}, {"zero runs", 90, 5}};
    for (const auto& mix : mixes) {
        SCOPED_TRACE(mix.what);
        std::vector<uint8_t> bytes(300);
        std::uniform_int_distribution<int> percent(0, 99);
        for (uint8_t& byte : bytes) {
            const int roll = percent(random);
            byte = roll < mix.zero_percent ? 0 : roll < mix.zero_percent + mix.one_percent ? 1 : 0x55;
        }
        const uint8_t* const end = bytes.data() + bytes.size();
        for (size_t from = 0; from <= bytes.size(); ++from)
            for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{17}}) {
                const uint8_t* const shortened = end - std::min(cut, bytes.size() - from);
                ASSERT_EQ(after_start_code(bytes.data() + from, shortened),
                          naive_after_start_code(bytes.data() + from, shortened))
                    << "from " << from << ", end " << (shortened - bytes.data());
            }
    }
}

TEST(StartCode, OnlyTheThreeBytesMakeOne) {
    const struct {
        std::vector<uint8_t> bytes;
        ptrdiff_t after;  // -1: none
    } cases[] = {
        {{0, 0, 1}, 3},
        {{0, 0, 0, 1}, 4},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 19},
        {{0, 0, 3, 0, 0, 1}, 6},
        {{0, 0, 2}, -1},
        {{0, 1, 0, 1}, -1},
        {{0, 0}, -1},
        {{}, -1},
    };
    for (const auto& c : cases) {
        const uint8_t* const end = c.bytes.data() + c.bytes.size();
        const uint8_t* const found = after_start_code(c.bytes.data(), end);
        EXPECT_EQ(found == end && c.after < 0 ? -1 : found - c.bytes.data(), c.after);
    }
}

}  // namespace
}  // namespace outside
