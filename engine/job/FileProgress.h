#pragma once
// How far one file's conversion has come, 0 to 1, moving within each stage:
// with the growth of the stage's output files, or with its time while they
// do not grow. Each stage weighs what it is expected to take, so the share
// moves at an even pace.

#include <chrono>
#include <fcntl.h>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "batch/WorkEstimate.h"
#include "job/Stage.h"

namespace tovrane {

// A stage of one file: its kind and, for Decode and Encode, the stream.
// Verify, the check of the MP4, writes nothing: it is in no plan.
struct TStageId {
    TStage Stage = TStage::Split;
    int Stream = 0;
    bool operator==(const TStageId&) const = default;
};

struct TStagePlan {
    TStageId Id;
    // What the stage writes, X.part beside X for a tool that renames its
    // work file; their sizes are summed, a missing one counts 0. Relative
    // names are in the progress's folder.
    std::vector<std::string> Outputs;
    uint64_t ExpectedBytes = 0;  // of Outputs together; 0 when unknown
    double ExpectedSeconds = 0;  // 0 when unknown
};

// The stages of converting P: the split; for audio encoded again a decode
// and an encode of each stream; the multiplexer.
std::vector<TStagePlan> FileStagePlan(const std::string& P, const TWorkPlan& plan, int32_t audioBitrate);

class TFileProgress {
public:
    using TClock = std::chrono::steady_clock;

    // folderFd: the folder the stages' outputs are in (AT_FDCWD: names as
    // they are); it stays open while this lives.
    explicit TFileProgress(std::vector<TStagePlan> stages, int folderFd = AT_FDCWD,
                           std::function<TClock::time_point()> now = &TClock::now);

    // A new plan (the streams the split found): a stage of an earlier plan
    // keeps what it has done, under the new plan's expectations.
    void Replan(std::vector<TStagePlan> stages);
    // The stage starts now; a stage not in the plan is ignored by all three.
    void Begin(TStageId stage);
    // The stage is done: its whole share.
    void End(TStageId stage);
    // A better expected size of the stage's outputs.
    void Expect(TStageId stage, uint64_t bytes);
    // What the stage's outputs lack of their expected size now: the room it
    // still needed when it failed. A tool that removed what it wrote gave
    // that room back, so the most they were seen to hold does not count.
    uint64_t StillNeeded(TStageId stage);
    // What every stage's outputs hold on disk now.
    uint64_t WrittenBytes();

    // The file's share so far, from any thread: never less than before, and
    // within a running stage never past that stage's end.
    double Poll();

private:
    struct TRunStage {
        TStagePlan Plan;
        bool Begun = false;
        bool Ended = false;
        TClock::time_point Start{};
        uint64_t LastBytes = 0;
        TClock::time_point LastGrowth{};
        double Share = 0;  // of the stage, 0 to 1; only rises
    };

    TRunStage* Find(TStageId id);
    // The stage's outputs' size now.
    uint64_t Measure(const TRunStage& stage) const;
    // How far a running stage has come, from its outputs and its clock.
    double RunningShare(TRunStage& stage, TClock::time_point now);

    std::mutex mutex_;
    int folderFd_;
    std::function<TClock::time_point()> now_;
    std::vector<TRunStage> stages_;
    double shown_ = 0;
};

}  // namespace tovrane
