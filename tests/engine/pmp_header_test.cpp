// One PMP header, judged alike by every reader of the engine: the source
// check, the work plan and the frame rate, all by the split's rule.

#include <gtest/gtest.h>

#include "job/HeaderRate.h"
#include "files/SourceCheck.h"
#include "batch/WorkEstimate.h"
#include "pmp_writer.h"
#include "test_support.h"

using namespace engine_test;

namespace {

using TVerdict = tovrane::TPmpHeader::TVerdict;
using tovrane::TSourceProblem;

// A header of 250 frames at 25 a second with two MP3 streams at 48000 Hz.
testpmp::File Mp3Header() {
    testpmp::File file;
    file.audio_format = 0;
    file.audio_stream_count = 2;
    file.audio_rate = 48000;
    file.rate_num = 25;
    file.rate_den = 1;
    file.frame_count = 250;
    return file;
}

testpmp::Bytes With(void (*change)(testpmp::File&)) {
    testpmp::File file = Mp3Header();
    change(file);
    return testpmp::serialise(file);
}

testpmp::Bytes Cut(size_t size) {
    testpmp::Bytes bytes = testpmp::serialise(Mp3Header());
    bytes.resize(size);
    return bytes;
}

constexpr double AT_DEFAULT_RATE = 250 / (24000.0 / 1001.0);  // seconds of 250 frames at 23.976
const tovrane::TWorkPlan NO_PLAN{};

TEST(PmpHeader, EveryReaderJudgesAHeaderAlike) {
    struct Case {
        const char* name;
        testpmp::Bytes bytes;
        TVerdict verdict;
        TSourceProblem problem;
        tovrane::TWorkPlan plan;  // FileSize aside
        const char* rate;
    };
    const Case CASES[] = {
        {"mp3", testpmp::serialise(Mp3Header()), TVerdict::Taken, TSourceProblem::None,
         {.Duration = 10, .Mp3 = true, .Streams = 2, .AudioRate = 48000}, "25/1"},
        {"aac", With([](testpmp::File& f) { f.audio_format = 1; }), TVerdict::Taken, TSourceProblem::None,
         {.Duration = 10, .Mp3 = false, .Streams = 2, .AudioRate = 48000}, "25/1"},
        {"audio format 2 is AAC", With([](testpmp::File& f) { f.audio_format = 2; }), TVerdict::Taken,
         TSourceProblem::None, {.Duration = 10, .Mp3 = false, .Streams = 2, .AudioRate = 48000}, "25/1"},
        {"12 streams, 10 split", With([](testpmp::File& f) { f.audio_stream_count = 12; }), TVerdict::Taken,
         TSourceProblem::None, {.Duration = 10, .Mp3 = true, .Streams = 10, .AudioRate = 48000}, "25/1"},
        {"no rate", With([](testpmp::File& f) { f.rate_num = 0; }), TVerdict::Taken, TSourceProblem::None,
         {.Duration = AT_DEFAULT_RATE, .Mp3 = true, .Streams = 2, .AudioRate = 48000}, "23.976"},
        // The estimate once took this rate as it stood; the MP4 gets 23.976.
        {"rate term past 31 bits", With([](testpmp::File& f) { f.rate_num = 1; f.rate_den = 0xFFFFFFFF; }),
         TVerdict::Taken, TSourceProblem::None,
         {.Duration = AT_DEFAULT_RATE, .Mp3 = true, .Streams = 2, .AudioRate = 48000}, "23.976"},
        // The split writes nothing of these: no plan and no rate (the plan and
        // the rate once took the magic, or the first 32 bytes, for enough).
        {"version 2", With([](testpmp::File& f) { f.version = 2; }), TVerdict::Unsupported,
         TSourceProblem::Unsupported, NO_PLAN, "23.976"},
        {"video format 0", With([](testpmp::File& f) { f.video_format = 0; }), TVerdict::Unsupported,
         TSourceProblem::Unsupported, NO_PLAN, "23.976"},
        {"no magic", [] { testpmp::Bytes b = testpmp::serialise(Mp3Header()); b[0] = 'q'; return b; }(),
         TVerdict::NoMagic, TSourceProblem::NotPmp, NO_PLAN, "23.976"},
        {"55 bytes", Cut(55), TVerdict::Short, TSourceProblem::NotPmp, NO_PLAN, "23.976"},
        {"32 bytes", Cut(32), TVerdict::Short, TSourceProblem::NotPmp, NO_PLAN, "23.976"},
        {"31 bytes", Cut(31), TVerdict::Short, TSourceProblem::NotPmp, NO_PLAN, "23.976"},
        {"empty", {}, TVerdict::Short, TSourceProblem::NotPmp, NO_PLAN, "23.976"},
    };
    TempDir temp;
    for (const Case& c : CASES) {
        const fs::path file = temp / "file.pmp";
        ASSERT_TRUE(write_file(file, c.bytes));
        uint64_t size = 0;
        EXPECT_EQ(tovrane::ReadPmpHeader(file.string(), size).verdict, c.verdict) << c.name;
        EXPECT_EQ(tovrane::CheckSource(file.string()).Problem, c.problem) << c.name;
        const tovrane::TWorkPlan plan = tovrane::ReadWorkPlan(file.string());
        EXPECT_EQ(plan.FileSize, c.bytes.size()) << c.name;
        EXPECT_NEAR(plan.Duration, c.plan.Duration, 1e-9) << c.name;
        EXPECT_EQ(plan.Mp3, c.plan.Mp3) << c.name;
        EXPECT_EQ(plan.Streams, c.plan.Streams) << c.name;
        EXPECT_EQ(plan.AudioRate, c.plan.AudioRate) << c.name;
        EXPECT_EQ(tovrane::FileFrameRate(file.string()), c.rate) << c.name;
    }
}

}  // namespace
