// The batch as a queue of file records: each file's state as its snapshots show
// it while files join, are skipped, removed and the batch is cancelled; its plans
// and what they reserve; a paused batch. Run under ThreadSanitizer too (a
// snapshot from another thread).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>

#include "batch/Batch.h"
#include "fake_input.h"
#include "fake_tools.h"
#include "test_support.h"
#include "tools/Terminate.h"

using namespace engine_test;
using tovrane::TFileOutcome;
using TPhase = tovrane::TFileState::TPhase;

namespace {

// Every snapshot the batch tells, and something to do at each.
class TSnapshots : public tovrane::TBatchObserver {
public:
    std::vector<tovrane::TBatchSnapshot> Told;
    std::function<void(const tovrane::TBatchSnapshot&)> OnChange;

    void Changed(const tovrane::TBatchSnapshot& snapshot) override {
        Told.push_back(snapshot);
        if (OnChange) OnChange(snapshot);
    }
};

// Where a state stands in the order a file goes through.
std::tuple<int, int> Rank(const tovrane::TFileState& state) {
    return {static_cast<int>(state.Phase), state.Stage ? static_cast<int>(*state.Stage) : -1};
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_tools::Install(app_);
        fs::create_directories(work_);
        env_.Set("FAKE_LOG", (temp_.path() / "calls.log").string());
    }
    std::string Input(const std::string& name) {
        const fs::path path = work_ / name;
        write_file(path, testfile::FakePmp());
        return path.string();
    }
    tovrane::TBatchSettings Settings(int jobs = 1) const {
        return {.FrameRate = "23.976", .Jobs = jobs, .AppDir = app_.string() + "/"};
    }
    // The tools running now, with their own children: they run in work folders under work_.
    std::vector<pid_t> Tools() const { return testproc::processes_with({.cwd = work_.string() + "/"}); }
    std::vector<fake_tools::Call> Calls() const { return fake_tools::ReadLog(temp_.path() / "calls.log"); }
    // Runs batch on a thread of its own; a test that stops early cancels it.
    class TRun {
    public:
        explicit TRun(tovrane::TBatch& batch) : batch_(batch), thread_([this] { outcome_ = batch_.Run(); }) {}
        ~TRun() {
            if (!thread_.joinable()) return;
            batch_.Cancel();
            thread_.join();
        }
        const tovrane::TBatchOutcome& Outcome() {
            thread_.join();
            return outcome_;
        }

    private:
        tovrane::TBatch& batch_;
        tovrane::TBatchOutcome outcome_;
        std::thread thread_;
    };

    TempDir temp_;
    const fs::path app_ = temp_.path() / "app";
    const fs::path work_ = temp_.path() / "work";
    ScopedEnv env_;
};

// a, b (skipped), then d and e (skipped) join while a splits, then f; Cancel
// comes in d's mux. Every file's state only ever moves forward, its id and
// path stay, and at the end every file has ended: d interrupted, f not begun.
// Another thread takes snapshots all the while.
TEST_F(BatchTest, SnapshotsShowEachFileOnlyMovingForward) {
    env_.Set("FAKE_MP4BOX_SLEEP", "0.3");
    const std::string a = Input("a.pmp"), b = Input("b.pmp"), d = Input("d.pmp"), e = Input("e.pmp"),
                      f = Input("f.pmp");
    TSnapshots snapshots;
    tovrane::TBatch batch(Settings(), snapshots);
    ASSERT_TRUE(batch.Add(batch.Plan(Entries({a, b})), {false, true}));
    bool joined = false;
    snapshots.OnChange = [&](const tovrane::TBatchSnapshot& snapshot) {
        const tovrane::TFileState& first = snapshot.Files.at(0).State;
        if (!joined && first.Phase == TPhase::Running && first.Stage == tovrane::TStage::Split) {
            joined = true;
            EXPECT_TRUE(batch.Add(batch.Plan(Entries({d, e, f})), {false, true, false}));
        }
        if (snapshot.Files.size() > 2 && snapshot.Files[2].State.Stage == tovrane::TStage::Mux) batch.Cancel();
    };
    std::atomic<bool> ran{false};
    std::vector<tovrane::TBatchSnapshot> polled;
    std::thread poller([&] {
        while (!ran) {
            polled.push_back(batch.Snapshot());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const tovrane::TBatchOutcome outcome = batch.Run();
    ran = true;
    poller.join();

    ASSERT_TRUE(joined);
    EXPECT_TRUE(outcome.Cancelled);
    const std::vector<std::string> paths{a, b, d, e, f};
    for (const auto* told : {&snapshots.Told, &polled}) {
        std::vector<tovrane::TFileState> last(paths.size());
        for (const tovrane::TBatchSnapshot& snapshot : *told) {
            ASSERT_LE(snapshot.Files.size(), paths.size());
            for (size_t i = 0; i < snapshot.Files.size(); ++i) {
                const tovrane::TBatchFile& file = snapshot.Files[i];
                EXPECT_EQ(file.Id, i);
                EXPECT_EQ(file.Path, paths[i]);
                EXPECT_GE(Rank(file.State), Rank(last[i])) << file.Path;
                if (file.State.Phase == last[i].Phase && file.State.Stage == last[i].Stage) {
                    EXPECT_GE(file.State.Share, last[i].Share) << file.Path;
                }
                // A skipped file has ended as it joined.
                if (file.Skip) {
                    EXPECT_EQ(file.State.Phase, TPhase::Ended);
                    EXPECT_EQ(file.State.Outcome.End, TFileOutcome::TEnd::Skipped);
                }
                last[i] = file.State;
            }
        }
    }
    const tovrane::TBatchSnapshot end = batch.Snapshot();
    EXPECT_TRUE(end.AllEnded);
    ASSERT_EQ(end.Files.size(), paths.size());
    const TFileOutcome::TEnd ends[] = {TFileOutcome::TEnd::Converted, TFileOutcome::TEnd::Skipped,
                                       TFileOutcome::TEnd::Interrupted, TFileOutcome::TEnd::Skipped,
                                       TFileOutcome::TEnd::NotBegun};
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(end.Files[i].State.Phase, TPhase::Ended) << paths[i];
        EXPECT_EQ(end.Files[i].State.Outcome.End, ends[i]) << paths[i];
        EXPECT_EQ(outcome.Files.at(i).End, ends[i]) << paths[i];
    }
}

// A path in the batch, however it is spelt, or in a plan not yet added, is
// planned and added once; a dropped plan gives its files and outputs back.
TEST_F(BatchTest, EachFileJoinsOnceAndPlansReserveTheirOutputs) {
    const std::string a = Input("a.pmp"), clip = Input("clip.pmp"), upper = Input("clip.PMP");
    fs::create_symlink(a, work_ / "link.pmp");
    TSnapshots snapshots;
    tovrane::TBatch batch(Settings(), snapshots);
    ASSERT_TRUE(batch.Add(batch.Plan(Entries({a}))));
    EXPECT_TRUE(batch.Plan(Entries({a, (work_ / "." / "a.pmp").string(), (work_ / "link.pmp").string()}))
                    .Files()
                    .empty());
    // A path in a plan not yet added is left out of the next one.
    tovrane::TBatchPlan first = batch.Plan(Entries({clip}));
    tovrane::TBatchPlan second = batch.Plan(Entries({clip, upper}));
    ASSERT_EQ(first.Files().size(), 1u);
    ASSERT_EQ(second.Files().size(), 1u);
    EXPECT_EQ(first.Files()[0].Output, (work_ / "clip.mp4").string());
    // clip.mp4 is reserved by the first plan.
    EXPECT_EQ(second.Files()[0].Output, (work_ / "clip.PMP.mp4").string());
    first = {};
    const tovrane::TBatchPlan again = batch.Plan(Entries({clip}));
    ASSERT_EQ(again.Files().size(), 1u);
    EXPECT_EQ(again.Files()[0].Output, (work_ / "clip.mp4").string());

    ASSERT_TRUE(batch.Add(batch.Plan(Entries({a}))));
    const tovrane::TBatchSnapshot snapshot = batch.Snapshot();
    ASSERT_EQ(snapshot.Files.size(), 1u);
    EXPECT_EQ(snapshot.Files[0].Id, 0u);
    EXPECT_EQ(snapshot.Files[0].Path, a);
    EXPECT_EQ(snapshot.Files[0].State.Phase, TPhase::Waiting);
    EXPECT_FALSE(snapshot.AllEnded);
}

// A waiting file can be removed; one taken by a job, or no file, cannot. A
// removed file never begins, counts as removed, and the bar still ends full.
TEST_F(BatchTest, OnlyAWaitingFileIsRemoved) {
    env_.Set("FAKE_MP4BOX_SLEEP", "0.3");
    const std::string a = Input("a.pmp"), b = Input("b.pmp"), c = Input("c.pmp");
    TSnapshots snapshots;
    tovrane::TBatch batch(Settings(), snapshots);
    ASSERT_TRUE(batch.Add(batch.Plan(Entries({a, b, c}))));
    batch.Close();
    TRun run(batch);
    ASSERT_TRUE(WaitFor([&] { return batch.Snapshot().Files[0].State.Phase == TPhase::Running; }));
    EXPECT_FALSE(batch.Remove(0));
    EXPECT_TRUE(batch.Remove(1));
    EXPECT_FALSE(batch.Remove(1));
    EXPECT_FALSE(batch.Remove(3));
    const tovrane::TBatchOutcome outcome = run.Outcome();

    ASSERT_EQ(outcome.Files.size(), 3u);
    EXPECT_EQ(outcome.Files[0].End, TFileOutcome::TEnd::Converted);
    EXPECT_EQ(outcome.Files[1].End, TFileOutcome::TEnd::Removed);
    EXPECT_EQ(outcome.Files[2].End, TFileOutcome::TEnd::Converted);
    EXPECT_EQ(outcome.Counts().Removed, 1);
    EXPECT_EQ(outcome.Counts().Converted, 2);
    for (const fake_tools::Call& call : Calls())
        EXPECT_EQ(std::find(call.begin(), call.end(), b), call.end()) << "b.pmp began";
    EXPECT_FALSE(fs::exists(work_ / "b.mp4"));
    double last = 0;
    for (const tovrane::TBatchSnapshot& snapshot : snapshots.Told) {
        EXPECT_GE(snapshot.Fraction, last);
        last = snapshot.Fraction;
    }
    EXPECT_EQ(batch.Snapshot().Fraction, 1.0);
}

// How a paused batch goes on.
enum class TAfterPause { Resumed, Cancelled, Terminated };

// Two of four files in their multiplexer when the batch pauses: their tools are
// stopped, no file begins and the clock stands still until it resumes; then
// every file converts. Cancelled, or the program ending, while paused instead:
// no tool and no work file is left.
class PausedBatchTest : public BatchTest, public ::testing::WithParamInterface<TAfterPause> {
protected:
    void TearDown() override { tovrane::ClearTerminate(); }
};

TEST_P(PausedBatchTest, StopsToolsFilesAndClock) {
    const TAfterPause after = GetParam();
    const bool cancel = after != TAfterPause::Resumed;
    env_.Set("FAKE_MP4BOX_SLEEP", "1");
    std::vector<std::string> paths;
    for (const char* name : {"a.pmp", "b.pmp", "c.pmp", "d.pmp"}) paths.push_back(Input(name));
    TSnapshots snapshots;
    tovrane::TBatch batch(Settings(2), snapshots);
    ASSERT_TRUE(batch.Add(batch.Plan(Entries(paths))));
    batch.Close();
    TRun run(batch);
    const auto begun = [&] {
        const tovrane::TBatchSnapshot snapshot = batch.Snapshot();
        return std::count_if(snapshot.Files.begin(), snapshot.Files.end(),
                             [](const tovrane::TBatchFile& file) { return file.State.Phase != TPhase::Waiting; });
    };
    const auto muxes = [&] {
        return testproc::processes_with({.argument = (app_ / "MP4Box").string(), .cwd = work_.string() + "/"}).size();
    };
    ASSERT_TRUE(WaitFor([&] { return muxes() == 2; }));
    batch.Pause();
    EXPECT_TRUE(batch.Snapshot().Paused);
    const auto stopped = [&] {
        const std::vector<pid_t> tools = Tools();
        return !tools.empty() && std::all_of(tools.begin(), tools.end(), testproc::stopped_or_gone);
    };
    ASSERT_TRUE(WaitFor(stopped));
    const auto clock = batch.ToolPause().Now();
    const auto files = begun();
    const std::string timeLeft = batch.Snapshot().TimeLeft;
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(stopped());
        EXPECT_EQ(begun(), files);
        EXPECT_EQ(batch.ToolPause().Now(), clock);
        EXPECT_EQ(batch.Snapshot().TimeLeft, timeLeft);
    }
    if (after == TAfterPause::Cancelled) batch.Cancel();
    else if (after == TAfterPause::Terminated) tovrane::RequestTerminate();
    else batch.Resume();
    const tovrane::TBatchOutcome outcome = run.Outcome();

    EXPECT_FALSE(batch.Snapshot().Paused && !cancel);
    EXPECT_TRUE(testproc::processes_left_with({.cwd = work_.string() + "/"}).empty());
    for (const auto& entry : fs::directory_iterator(work_))
        EXPECT_EQ(entry.path().filename().string().find(".tovrane-"), std::string::npos) << entry.path();
    ASSERT_EQ(outcome.Files.size(), paths.size());
    const tovrane::TBatchCounts counts = outcome.Counts();
    if (cancel) {
        EXPECT_EQ(counts.Interrupted, 2);
        EXPECT_EQ(counts.NotBegun, 2);
    } else {
        EXPECT_EQ(counts.Converted, 4);
    }
}

std::string AfterPauseName(const ::testing::TestParamInfo<TAfterPause>& info) {
    const char* const names[] = {"Resumed", "Cancelled", "Terminated"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Afterwards, PausedBatchTest,
                         ::testing::Values(TAfterPause::Resumed, TAfterPause::Cancelled, TAfterPause::Terminated),
                         AfterPauseName);

}  // namespace
