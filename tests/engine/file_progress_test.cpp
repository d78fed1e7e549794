// One file's share of a batch, moving within its stages.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "job/FileProgress.h"
#include "files/Paths.h"
#include "test_support.h"

namespace {

using engine_test::TempDir;
using engine_test::write_file;
using tovrane::TFileProgress;
using tovrane::TStageId;
using tovrane::TStagePlan;
using tovrane::TStage;
using namespace std::chrono_literals;

// SPLIT and MUX carry only a kind. Decode and Encode also carry a number, which tells stages of
// the same kind apart: the loop index in the weighting test, and the thread's n in the streams
// test.
constexpr TStageId SPLIT{TStage::Split};
constexpr TStageId DECODE{TStage::Decode, 0};
constexpr TStageId ENCODE{TStage::Encode, 0};
constexpr TStageId MUX{TStage::Mux};

// A clock the test moves by hand.
struct TestClock {
    TFileProgress::TClock::time_point Now{std::chrono::hours(1)};
    void Advance(double seconds) {
        // duration_cast truncates toward zero, so fractional seconds become whole clock ticks.
        Now += std::chrono::duration_cast<TFileProgress::TClock::duration>(std::chrono::duration<double>(seconds));
    }
    std::function<TFileProgress::TClock::time_point()> Source() {
        // The lambda captures this, so the TestClock must outlive every TFileProgress given this
        // source.
        return [this] { return Now; };
    }
};

// Split (1 s), one stage writing `output` (5 s), mux (1 s): the middle stage
// spans 1/7 to 6/7 of the file.
std::vector<TStagePlan> ThreeStages(const std::string& output, uint64_t expectedBytes) {
    // The fields are Id, Outputs, ExpectedBytes and ExpectedSeconds. The encode stage watches both
    // the output and its part file, so growth counts before the rename.
    return {{SPLIT, {}, 0, 1}, {ENCODE, {output, tovrane::PartPath(output)}, expectedBytes, 5}, {MUX, {}, 0, 1}};
}

TEST(FileProgress, MovesWithinAStageWhileAToolWritesSlowly) {
    const TempDir dir;
    const std::string m4a = (dir / "clip.pmp.0.m4a").string();
    constexpr int STEPS = 8;
    constexpr size_t STEP_BYTES = 1000;
    TFileProgress progress(ThreeStages(m4a, STEPS * STEP_BYTES));
    progress.Begin(SPLIT);
    progress.End(SPLIT);
    progress.Begin(ENCODE);

    // Like the encoder: a while with nothing written, then X.part grows in
    // steps and is renamed to X.
    std::atomic<bool> writing{true};
    // One idle second, then eight 500 ms steps of 1000 bytes each, about 5 s of writing, reaching
    // the expected 8000 bytes just before the rename.
    std::thread tool([&] {
        std::this_thread::sleep_for(1s);
        const std::string part = tovrane::PartPath(m4a);
        for (int step = 1; step <= STEPS; ++step) {
            write_file(part, std::string(step * STEP_BYTES, 'a'));
            std::this_thread::sleep_for(500ms);
        }
        std::filesystem::rename(part, m4a);
        writing = false;
    });

    const double stageStart = 1.0 / 7;
    const double stageEnd = 6.0 / 7;
    double last = progress.Poll();
    EXPECT_NEAR(last, stageStart, 1e-3);
    int moves = 0;
    while (writing) {
        // Over roughly 5 s this polls about 20 times; at least 4 of those polls must show a rise,
        // none may fall, and none may pass the stage's end while the stage is open.
        std::this_thread::sleep_for(250ms);
        const double now = progress.Poll();
        EXPECT_GE(now, last);
        EXPECT_LE(now, stageEnd + 1e-9);
        if (now > last) ++moves;
        last = now;
    }
    tool.join();
    EXPECT_GE(moves, 4);
    progress.End(ENCODE);
    // Only End moves the file exactly to the stage's end, 6/7.
    EXPECT_NEAR(progress.Poll(), stageEnd, 1e-9);
}

// Steps of one test: the clock moved on, the output at a size (-1: no file),
// and the share of the stage then.
TEST(FileProgress, ShareOfAStageFollowsGrowthOrElseItsClock) {
    const TempDir dir;
    const std::string output = (dir / "out").string();
    TestClock clock;
    // A stage of 10 s and 1000 bytes, then one of 10 s never begun: the file's
    // share is half the first stage's.
    TFileProgress progress({{ENCODE, {output}, 1000, 10}, {MUX, {}, 0, 10}}, AT_FDCWD, clock.Source());
    progress.Begin(ENCODE);
    const struct {
        double advance;
        // -1 means nothing is written: in the first step the file does not exist yet, and in later
        // steps it would simply stay as it was.
        int bytes;
        double share;
        const char* why;
    } STEPS[] = {
        {1, -1, 0.1, "nothing written yet: the clock"},
        {0.5, 400, 0.4, "growth"},
        {5.5, 600, 0.6, "growth just seen: not the clock's 0.7"},
        {0.5, 600, 0.6, "unchanged for less than a second"},
        {1.2, 600, 0.87, "unchanged for over a second: the clock"},
        {20, 600, 0.95, "the clock stops short of the stage's end"},
        {1, 1500, 1.0, "growth past the expected size: the stage's end, no further"},
    };
    for (const auto& step : STEPS) {
        clock.Advance(step.advance);
        // write_file rewrites the whole file at the given size, so only the size matters for
        // growth, not appends.
        if (step.bytes >= 0) write_file(output, std::string(step.bytes, 'a'));
        EXPECT_NEAR(progress.Poll(), step.share / 2, 1e-9) << step.why;
    }
    progress.End(ENCODE);
    EXPECT_NEAR(progress.Poll(), 0.5, 1e-9);
}

TEST(FileProgress, StagesWeighTheirExpectedSeconds) {
    const struct {
        std::vector<double> seconds;
        std::vector<int> ended;
        double fraction;
    } CASES[] = {
        {{1, 3, 6}, {0}, 0.1},
        {{1, 3, 6}, {0, 1}, 0.4},
        {{1, 3, 6}, {2}, 0.6},  // in any order
        {{1, 3, 6}, {0, 1, 2}, 1.0},
        {{2, 2}, {0}, 0.5},
        {{0, 0}, {1}, 0.5},  // nothing known: equal shares
    };
    for (const auto& c : CASES) {
        std::vector<TStagePlan> plan;
        for (size_t i = 0; i < c.seconds.size(); ++i) plan.push_back({{TStage::Decode, int(i)}, {}, 0, c.seconds[i]});
        TFileProgress progress(plan);
        for (int i : c.ended) progress.End({TStage::Decode, i});
        EXPECT_NEAR(progress.Poll(), c.fraction, 1e-9) << ::testing::PrintToString(c.seconds);
    }

    // A stage with no expectations still moves the file a little.
    TFileProgress progress({{SPLIT, {}, 0, 0}, {MUX, {}, 0, 60}});
    progress.End(SPLIT);
    const double fraction = progress.Poll();
    EXPECT_GT(fraction, 0);
    EXPECT_LT(fraction, 0.01);
}

TEST(FileProgress, ExpectReplacesTheExpectedSize) {
    const TempDir dir;
    const std::string mp4 = (dir / "clip.pmp.mux.mp4").string();
    TestClock clock;
    TFileProgress progress({{MUX, {mp4}, 1000, 10}}, AT_FDCWD, clock.Source());
    progress.Begin(MUX);
    // The file is the only stage, so 1000 of the new 4000 bytes gives 0.25 of the file. The 0.1 s
    // advance is well under the one-second limit for unchanged growth.
    progress.Expect(MUX, 4000);
    write_file(mp4, std::string(1000, 'a'));
    clock.Advance(0.1);
    EXPECT_NEAR(progress.Poll(), 0.25, 1e-9);
}

TEST(FileProgress, ReplanKeepsWhatIsDoneAndNeverLowersTheShare) {
    TestClock clock;
    const tovrane::TWorkPlan header{.FileSize = 100'000'000, .Duration = 600, .Mp3 = true, .Streams = 1,
                                    .AudioRate = 44100};
    // FileStagePlan's third argument is passed as 128000 in every test here.
    TFileProgress progress(tovrane::FileStagePlan("/v/clip.pmp", header, 128000), AT_FDCWD, clock.Source());
    progress.Begin(SPLIT);
    progress.End(SPLIT);
    progress.Begin(DECODE);
    clock.Advance(1);
    const double beforeReplan = progress.Poll();
    ASSERT_GT(beforeReplan, 0);

    // The split found three streams: the file has more to do, and its share stays.
    tovrane::TWorkPlan found = header;
    found.Streams = 3;
    const auto plan = tovrane::FileStagePlan("/v/clip.pmp", found, 128000);
    progress.Replan(plan);
    // Replan keeps the same share even though the file now has more stages to do.
    EXPECT_EQ(progress.Poll(), beforeReplan);

    // All but the decode begun before the new plan done: that decode runs on
    // its first clock, and the split keeps its share.
    for (const auto& stage : plan)
        if (!(stage.Id == SPLIT || stage.Id == DECODE)) progress.End(stage.Id);
    clock.Advance(1);
    double total = 0;
    for (const auto& stage : plan) total += stage.ExpectedSeconds;
    const double decodeSeconds = plan[1].ExpectedSeconds;
    // This keeps 2/decodeSeconds below the 0.95 cap on the clock, so the formula below holds.
    ASSERT_LT(2 / decodeSeconds, 0.95);
    // Every stage is done except the part of the decode still left, (1 - 2/decodeSeconds) of
    // decodeSeconds, measured against the total.
    EXPECT_NEAR(progress.Poll(), 1 - (1 - 2 / decodeSeconds) * decodeSeconds / total, 1e-9);
    progress.End(DECODE);
    // Once all stages have ended, the share is exactly 1.0.
    EXPECT_EQ(progress.Poll(), 1.0);
}

TEST(FileProgress, StreamsBeginAndEndSideBySideWhileAnotherThreadPolls) {
    constexpr int STREAMS = 4;
    const tovrane::TWorkPlan header{.FileSize = 1'000'000, .Duration = 60, .Mp3 = true, .Streams = STREAMS,
                                    .AudioRate = 44100};
    TFileProgress progress(tovrane::FileStagePlan("/v/clip.pmp", header, 128000));
    // The split is ended without ever being begun; this must still count as done.
    progress.End(SPLIT);
    std::atomic<bool> running{true};
    std::thread poller([&] {
        double last = 0;
        while (running) {
            const double now = progress.Poll();
            EXPECT_GE(now, last);
            last = now;
        }
    });
    std::vector<std::thread> streams;
    for (int n = 0; n < STREAMS; ++n)
        streams.emplace_back([&progress, n] {
            for (TStage stage : {TStage::Decode, TStage::Encode}) {
                // Calling Begin on a stage that is already open, 100 times over, must never lower
                // the share the poller sees.
                for (int i = 0; i < 100; ++i) progress.Begin({stage, n});
                progress.End({stage, n});
            }
        });
    for (auto& stream : streams) stream.join();
    progress.End(MUX);
    running = false;
    poller.join();
    // With Mp3 and 4 streams, the stages are the split, a decode and an encode for each n, and the
    // mux. All of them are ended by now, so the share is exactly 1.
    EXPECT_EQ(progress.Poll(), 1.0);
}

TEST(FileStagePlan, StagesAndTheFilesEachWatches) {
    const std::string P = "/v/clip.pmp";
    const tovrane::TWorkPlan mp3{.FileSize = 110'000'000, .Duration = 600, .Mp3 = true, .Streams = 2, .AudioRate = 44100};
    tovrane::TWorkPlan aac = mp3;
    aac.Mp3 = false;
    const struct {
        tovrane::TWorkPlan plan;
        std::vector<std::pair<TStageId, std::vector<std::string>>> stages;
    } CASES[] = {
        {mp3,
         {{SPLIT, {P + ".264", P + ".0.mp3", P + ".1.mp3"}},
          {{TStage::Decode, 0}, {P + ".0.wav"}},
          {{TStage::Encode, 0}, {P + ".0.m4a", P + ".0.m4a.part"}},
          {{TStage::Decode, 1}, {P + ".1.wav"}},
          {{TStage::Encode, 1}, {P + ".1.m4a", P + ".1.m4a.part"}},
          {MUX, {P + ".mux.mp4", P + ".mux.mp4.part"}}}},
        {aac, {{SPLIT, {P + ".264", P + ".0.aac", P + ".1.aac"}}, {MUX, {P + ".mux.mp4", P + ".mux.mp4.part"}}}},
    };
    for (const auto& c : CASES) {
        const auto stages = tovrane::FileStagePlan(P, c.plan, 128000);
        ASSERT_EQ(stages.size(), c.stages.size());
        for (size_t i = 0; i < stages.size(); ++i) {
            EXPECT_EQ(stages[i].Id, c.stages[i].first) << i;
            EXPECT_EQ(stages[i].Outputs, c.stages[i].second) << i;
            // A 10-minute file: every stage has a size and a time to move by.
            EXPECT_GT(stages[i].ExpectedBytes, 0u) << i;
            EXPECT_GT(stages[i].ExpectedSeconds, 0) << i;
        }
    }
}

}  // namespace
