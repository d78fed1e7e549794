// The encoders running at once share the CPUs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "batch/EncoderThreads.h"
#include "tools/ToolSlots.h"

namespace {

TEST(EncoderThreads, EncodersRunningAtOnceShareTheCpus) {
    const int cpus = tovrane::CpuCount();
    const auto expected = [&](int running) { return std::clamp(cpus / running, 1, 64); };
    {
        const tovrane::TEncoderRun first;
        EXPECT_EQ(first.Threads(), expected(1));
        EXPECT_EQ(first.Environment(), "TOVRANE_ENCODER_THREADS=" + std::to_string(expected(1)));
        std::optional<tovrane::TEncoderRun> runs[3];
        for (int i = 0; i < 3; ++i) {
            runs[i].emplace();
            EXPECT_EQ(runs[i]->Threads(), expected(i + 2));
        }
    }
    // All ended: the next one has every CPU again.
    EXPECT_EQ(tovrane::TEncoderRun().Threads(), expected(1));
}

// Files begun count with the encodes they have ahead, so that the first of
// several to reach its encoder leaves the CPUs to the rest.
TEST(EncoderThreads, EncodesAheadOfFilesBegunShareTheCpus) {
    const int cpus = tovrane::CpuCount();
    const auto expected = [&](int sharing) { return std::clamp(cpus / sharing, 1, 64); };
    {
        tovrane::TEncodesAhead first, second;
        first.Expect(1);
        second.Expect(3);
        EXPECT_EQ(tovrane::TEncoderRun().Threads(), expected(4));
        // The split found one stream where the header said three.
        second.Expect(1);
        EXPECT_EQ(tovrane::TEncoderRun().Threads(), expected(2));
        second.OneEnded();
        second.OneEnded();  // no more than it expected
        EXPECT_EQ(tovrane::TEncoderRun().Threads(), expected(1));
        // More encoders running than encodes ahead: the encoders count.
        const tovrane::TEncoderRun a, b;
        EXPECT_EQ(tovrane::TEncoderRun().Threads(), expected(3));
    }
    // Files ended with encodes left give them back.
    EXPECT_EQ(tovrane::TEncoderRun().Threads(), expected(1));
}

// The user's own setting caps every encoder's share; 1 turns segments off.
TEST(EncoderThreads, TheUsersSettingCapsTheShare) {
    const int cpus = tovrane::CpuCount();
    const struct {
        const char* value;
        int threads;
    } CASES[] = {{"1", 1}, {"2", std::min(cpus, 2)}, {"64", std::min(cpus, 64)}, {"0", std::min(cpus, 64)},
                 {"65", std::min(cpus, 64)}, {"two", std::min(cpus, 64)}, {"", std::min(cpus, 64)}};
    for (const auto& c : CASES) {
        setenv("TOVRANE_ENCODER_THREADS", c.value, 1);
        EXPECT_EQ(tovrane::TEncoderRun().Threads(), c.threads) << c.value;
    }
    unsetenv("TOVRANE_ENCODER_THREADS");
}

}  // namespace
