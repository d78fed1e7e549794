// The time a batch has left, and how it reads.

#include <gtest/gtest.h>

#include "batch/TimeLeft.h"

namespace {

using tovrane::TTimeLeft;

// Samples every 0.25 s from `from` to `to` seconds, the batch gaining `rate` a second.
void Feed(TTimeLeft& timeLeft, double from, double to, double fractionAtFrom, double rate) {
    // 0.25 is exact in binary, so t lands on `to` when `to` is a multiple of it, and the 1e-9
    // keeps that last sample. Calls made back to back repeat the boundary sample with the same
    // fraction.
    for (double t = from; t <= to + 1e-9; t += 0.25) timeLeft.Add(t, fractionAtFrom + (t - from) * rate);
}

// The cases bracket both thresholds: 4.9 s is too soon even at half done, and 1.9 % is too little
// even after 10 s, while 5 s with 2 % gives an answer.
TEST(TimeLeft, AnswersOnlyOnceTheBatchHasRunAndMoved) {
    const struct {
        double elapsed;
        double fraction;
        bool answers;
    } CASES[] = {
        {4.9, 0.5, false},
        {10, 0.019, false},
        {5, 0.02, true},
        {60, 0.5, true},
    };
    for (const auto& c : CASES) {
        TTimeLeft timeLeft;
        Feed(timeLeft, 0, c.elapsed, 0, c.fraction / c.elapsed);
        EXPECT_EQ(timeLeft.SecondsLeft().has_value(), c.answers) << c.elapsed << " s, " << c.fraction;
    }
}

TEST(TimeLeft, SteadyRateGivesTheRestAtThatRate) {
    TTimeLeft timeLeft;
    Feed(timeLeft, 0, 50, 0, 0.01);
    ASSERT_TRUE(timeLeft.SecondsLeft());
    EXPECT_NEAR(*timeLeft.SecondsLeft(), 50, 1e-6);
}

// The batch is 36 % done, so 64 % is left, and at 1 % a second that takes 64 s. The average over
// all 90 s, 0.4 % a second, would give 160 s.
TEST(TimeLeft, RateOfTheLastHalfMinuteWinsOverASlowStart) {
    TTimeLeft timeLeft;
    Feed(timeLeft, 0, 60, 0, 0.001);      // 6 % in a minute
    Feed(timeLeft, 60, 90, 0.06, 0.01);   // then 1 % a second: 36 % at 90 s
    ASSERT_TRUE(timeLeft.SecondsLeft());
    EXPECT_NEAR(*timeLeft.SecondsLeft(), 64, 1e-6);
}

// The fraction stays at 20 % from 20 s to 51 s, which is 31 s without movement. One second of
// progress afterwards brings an answer back.
TEST(TimeLeft, NoAnswerWhileNothingMovedForHalfAMinute) {
    TTimeLeft timeLeft;
    Feed(timeLeft, 0, 20, 0, 0.01);
    Feed(timeLeft, 20, 51, 0.2, 0);
    EXPECT_FALSE(timeLeft.SecondsLeft());
    Feed(timeLeft, 51, 52, 0.2, 0.01);
    EXPECT_TRUE(timeLeft.SecondsLeft());
}

TEST(TimeLeft, Text) {
    const std::pair<double, const char*> CASES[] = {
        {59, "剩余不到 1 分钟"},
        {61, "剩余约 1 分钟"},
        {90, "剩余约 2 分钟"},
        {59 * 60, "剩余约 59 分钟"},
        {61 * 60, "剩余约 1 小时 1 分钟"},
        {2 * 3600 + 5 * 60, "剩余约 2 小时 5 分钟"},
    };
    for (const auto& [seconds, text] : CASES) EXPECT_EQ(tovrane::TimeLeftText(seconds), text) << seconds;
}

}  // namespace
