// The encoders running at once share the CPUs.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "EncoderThreads.h"
#include "ToolSlots.h"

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

}  // namespace
