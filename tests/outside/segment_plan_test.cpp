// Where a long WAV is cut: every packet of one whole encode kept by exactly
// one segment, each fed from its pre-roll to a little past its end, and
// every encoder given as much to do.

#include <gtest/gtest.h>

#include <algorithm>

#include "segment_plan.h"

namespace outside {
namespace {

// Samples per packet handed to plan_segments; the checks below turn packet counts into samples
// with it.
constexpr int FRAME = 1024;

// One case: the stream length in samples (empty when unknown), the threads allowed and the number
// of segments expected.
struct PlanCase {
    const char* what;
    std::optional<int64_t> samples;
    int threads;
    size_t segments;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const PlanCase& c, std::ostream* out) {
    *out << c.what;
}

class SegmentPlan : public testing::TestWithParam<PlanCase> {};

TEST_P(SegmentPlan, CoversTheStreamOnceWithEvenWork) {
    const PlanCase& c = GetParam();
    const std::vector<Segment> plan = plan_segments(c.samples, c.threads, FRAME);
    ASSERT_EQ(plan.size(), c.segments);
    EXPECT_EQ(plan.front().feed_first, 0);
    EXPECT_EQ(plan.front().keep_first, 0);
    EXPECT_FALSE(plan.back().feed_end);
    EXPECT_FALSE(plan.back().keep_end);
    // Shortest and longest feed span over all segments, in samples.
    int64_t least = INT64_MAX, most = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const Segment& s = plan[i];
        if (i > 0) {
            // Each segment keeps packets from where the one before stopped; value_or(-1) makes a
            // missing keep_end fail the check instead of being read.
            EXPECT_EQ(s.keep_first, plan[i - 1].keep_end.value_or(-1)) << i;
            // The feed starts PREROLL_PACKETS packets before the first kept packet, in samples.
            EXPECT_EQ(s.feed_first, (s.keep_first - PREROLL_PACKETS) * FRAME) << i;
        }
        if (i + 1 < plan.size()) {
            // An inner segment is fed at least to the end of its last kept packet and never past
            // the stream.
            EXPECT_GE(*s.feed_end, *s.keep_end * FRAME) << i;
            EXPECT_LE(*s.feed_end, *c.samples) << i;
        }
        // The last segment has no feed_end: its feed runs to the stream's length.
        const int64_t end = s.feed_end ? *s.feed_end : *c.samples;
        least = std::min(least, end - s.feed_first);
        most = std::max(most, end - s.feed_first);
    }
    // Segments may differ in work by four packets at most.
    if (plan.size() > 1)
        EXPECT_LE(most - least, 4 * FRAME);
}

// The shortest length the cases expect to split in two at 8 threads: 3072 × 1024 − 1024 + 1 =
// 3,144,705 samples. One sample fewer keeps one segment.
constexpr int64_t THRESHOLD = 3072 * FRAME - FRAME + 1;  // samples

INSTANTIATE_TEST_SUITE_P(
    Lengths, SegmentPlan,
    testing::Values(PlanCase{"unknown_length", std::nullopt, 8, 1}, PlanCase{"one_thread", 600 * 44100, 1, 1},
                    PlanCase{"half_second", 22050, 8, 1}, PlanCase{"just_below", THRESHOLD - 1, 8, 1},
                    PlanCase{"just_above", THRESHOLD, 8, 2}, PlanCase{"ten_minutes", 600 * 44100, 8, 8},
                    PlanCase{"ten_minutes_on_64", 600 * 44100, 64, 24},
                    PlanCase{"three_hours", int64_t{3} * 3600 * 48000, 64, 64}),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.what; });

}  // namespace
}  // namespace outside
