// The -fps text, a decimal or a fraction N/D, as an exact fraction.

#include <gtest/gtest.h>

#include "frame_rate.h"

namespace outside {
namespace {

// Each case pairs a text with the exact fraction expected, reduced to lowest terms: "50/2" gives
// 25/1 and "1000000/1000" gives 1000/1. "23.976" and "29.97" come back as 24000/1001 and
// 30000/1001, but "23.98" comes back as its own exact value, 1199/50.
TEST(FrameRate, ReadsDecimalsAndFractionsExactly) {
    const struct {
        const char* text;
        int num, den;
    } cases[] = {
        {"25", 25, 1},         {"25.000", 25, 1},     {"12.5", 25, 2},         {"30", 30, 1},
        {"23.976", 24000, 1001}, {"23.9760", 24000, 1001}, {"29.97", 30000, 1001}, {"29.970", 30000, 1001},
        {"59.94", 60000, 1001}, {"59.940", 60000, 1001}, {"23.98", 1199, 50},    {"0.5", 1, 2},
        {"1000", 1000, 1},
        // Fractions, taken exactly.
        {"30000/1001", 30000, 1001}, {"24000/1001", 24000, 1001}, {"60000/1001", 60000, 1001},
        {"25/1", 25, 1},         {"50/2", 25, 1},       {"2997/125", 2997, 125}, {"1/2", 1, 2},
        {"1000/1", 1000, 1},     {"1000000/1000", 1000, 1}, {"0025/01", 25, 1},
        {"2000000000/2000001", 2000000000, 2000001},
    };
    for (const auto& c : cases) {
        const auto rate = parse_frame_rate(c.text);
        // ASSERT ends the test at the first text that fails to parse, because the checks below
        // dereference rate.
        ASSERT_TRUE(rate) << c.text;
        EXPECT_EQ(rate->num, c.num) << c.text;
        EXPECT_EQ(rate->den, c.den) << c.text;
    }
}

// Refused: zero, a sign, a point with no digit on one side, spaces, commas, exponents or hex. Also
// refused: rates above 1000, whether written as "1000.001", "1001/1" or "1000001/1000" (which is
// 1000.001), and numbers too large for an int.
TEST(FrameRate, RefusesWhatIsNoPositiveDecimalOrFraction) {
    for (const char* text : {"", "0", "0.000", "-25", "+25", "25.", ".5", "2 5", "25,0", "1e3", "abc",
                             "1000.001", "25.0000000001", "0x19",
                             // Fractions of anything but two whole numbers, or out of range.
                             "/", "25/", "/1", "0/1", "25/0", "1001/1", "1000001/1000", "-25/1", "25/-1",
                             "+25/1", "25.0/1", "25/1.0", "25/1/1", " 25/1", "25 /1", "25/ 1", "25/1 ",
                             "99999999999/1", "4294967296/4294967295"})
        EXPECT_FALSE(parse_frame_rate(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace outside
