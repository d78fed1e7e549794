#include "Batch.h"

#include <algorithm>
#include <chrono>

#include "ConvJob.h"
#include "FileProgress.h"
#include "FileTests.h"
#include "Paths.h"
#include "SideBySide.h"
#include "Terminate.h"
#include "TimeLeft.h"
#include "ToolSlots.h"
#include "WorkName.h"

namespace tovrane {
namespace {

constexpr auto TICK = std::chrono::milliseconds(250);
// A running file's share stops short of full until the file has ended, so the
// bar is full only once every file is.
constexpr double MOST_WHILE_RUNNING = 0.999;

std::vector<TWorkPlan> ReadPlans(const std::vector<std::string>& files, bool keepMp3) {
    std::vector<TWorkPlan> plans;
    for (const std::string& P : files) {
        plans.push_back(ReadWorkPlan(P));
        plans.back().KeepMp3 = keepMp3;
    }
    return plans;
}

// What each file is expected to take, so that the bar keeps an even pace
// over a batch of short and long files; a skipped file takes nothing.
std::vector<double> ExpectedSeconds(const std::vector<std::string>& files, const std::vector<TWorkPlan>& plans,
                                    int32_t audioBitrate, const std::vector<bool>& skip) {
    std::vector<double> seconds;
    for (size_t i = 0; i < files.size(); ++i) {
        double sum = 0;
        if (skip[i]) {
            seconds.push_back(0);
            continue;
        }
        for (const TStagePlan& stage : FileStagePlan(files[i], plans[i], audioBitrate)) sum += stage.ExpectedSeconds;
        seconds.push_back(sum);
    }
    return seconds;
}

}  // namespace

int DefaultJobs() { return std::min(CpuCount(), MOST_JOBS); }

TBatch::TBatch(std::vector<std::string> files, TBatchSettings settings, TBatchObserver& observer,
               std::vector<std::string> outputs, std::vector<bool> skip)
    : files_(std::move(files)),
      outputs_(outputs.empty() ? PlanOutputs(files_, settings.OutputDir) : std::move(outputs)),
      skip_(skip.empty() ? std::vector<bool>(files_.size(), false) : std::move(skip)),
      settings_(std::move(settings)),
      observer_(observer),
      plans_(ReadPlans(files_, settings_.KeepMp3)),
      progress_(ExpectedSeconds(files_, plans_, settings_.AudioBitrate, skip_)),
      room_(settings_.FreeSpace) {
    // A skipped file takes no time of the batch.
    for (size_t i = 0; i < files_.size(); ++i)
        if (skip_[i]) progress_.SetFile(i, 1.0);
}

TBatch::~TBatch() = default;

TBatchOutcome TBatch::Run() {
    runThread_ = std::this_thread::get_id();
    const int jobs = std::clamp(settings_.Jobs, 1, MOST_JOBS);
    // The jobs' tools and the streams each job encodes side by side share one limit.
    SetToolLimit(std::max(CpuCount(), jobs));
    TBatchOutcome outcome;
    outcome.Files.resize(files_.size());
    std::atomic<bool> jobsEnded{false};
    std::thread ticker([&] { Tick(jobsEnded); });
    RunSideBySide(static_cast<int>(files_.size()), jobs, [&](int i) { outcome.Files[i] = RunFile(i); });
    {
        const std::lock_guard lock(tickLock_);
        jobsEnded = true;
    }
    jobsEnded_.notify_all();
    ticker.join();
    outcome.Cancelled = cancelled_;
    return outcome;
}

TFileOutcome TBatch::RunFile(size_t index) {
    if (skip_[index]) {
        TFileOutcome skipped;
        skipped.End = TFileOutcome::TEnd::Skipped;
        return skipped;
    }
    if (StopRequested()) return {};
    try {
        ShowStep(index, TStep::Begin);
    } catch (...) {
        // Texts that could not be shown do not stop the batch.
    }
    TFileOutcome outcome;
    const bool entered = !StopRequested() && EnterRoom(index);
    // The room may have come after the stop.
    if (entered && !StopRequested()) {
        TConvJob job(*this, index);
        outcome = job.Convert(files_[index], outputs_[index]);
    }
    if (settings_.KeepDate && outcome.End == TFileOutcome::TEnd::Converted)
        CopyModificationTime(files_[index], outputs_[index]);
    const bool done = outcome.End != TFileOutcome::TEnd::Interrupted && outcome.End != TFileOutcome::TEnd::NotBegun;
    if (done) {
        progress_.SetFile(index, 1.0);
        TellProgress();
    }
    {
        const std::lock_guard lock(observerLock_);
        try {
            observer_.FileEnded(index, outcome);
        } catch (...) {
            // The outcome stands whether it could be shown or not.
        }
    }
    // Once it is told, so that no front end sees more files running than have room.
    if (entered) room_.Leave(index);
    return outcome;
}

bool TBatch::EnterRoom(size_t index) {
    const std::string workBase = WorkBase(files_[index], OutputDirOf(index));
    const std::vector<std::string> workFiles = WorkFilePaths(workBase);
    return room_.Enter(
        index, FolderPart(workBase), EstimateWorkBytes(plans_[index], settings_.AudioBitrate),
        [workFiles] { return TotalFileSize(workFiles); }, [this] { return StopRequested(); },
        [this, index] {
            try {
                ShowStep(index, TStep::WaitingForRoom);
            } catch (...) {
                // The wait goes on unseen.
            }
        });
}

const std::string& TBatch::OutputDirOf(size_t index) const {
    return settings_.OutputDirs.empty() ? settings_.OutputDir : settings_.OutputDirs[index];
}

void TBatch::Cancel() { cancelled_ = true; }

bool TBatch::StopRequested() const { return cancelled_ || Terminating(); }

void TBatch::ShowStep(size_t index, TStep step) {
    const std::lock_guard lock(observerLock_);
    observer_.StepShown({.Index = index, .Total = files_.size(), .Path = files_[index], .Step = step});
}

void TBatch::TellCommand(const std::string& text) {
    const std::lock_guard lock(observerLock_);
    observer_.CommandStarted(text);
}

void TBatch::TellConvertedElsewhere(const std::string& P) {
    const std::lock_guard lock(observerLock_);
    observer_.ConvertedElsewhere(P);
}

void TBatch::SetFileProgress(size_t index, double fraction) {
    progress_.SetFile(index, std::min(fraction, MOST_WHILE_RUNNING));
    TellProgress();
}

void TBatch::Track(size_t index, TFileProgress& progress) {
    const std::lock_guard lock(trackedLock_);
    tracked_[index] = &progress;
}

void TBatch::Untrack(size_t index) {
    const std::lock_guard lock(trackedLock_);
    tracked_.erase(index);
}

void TBatch::TellProgress() {
    const std::lock_guard lock(observerLock_);
    try {
        observer_.ProgressChanged(progress_.Fraction(), timeLeft_);
    } catch (...) {
        // Progress that could not be shown does not stop a file.
    }
}

void TBatch::Tick(const std::atomic<bool>& jobsEnded) {
    const auto start = std::chrono::steady_clock::now();
    TTimeLeft timeLeft;
    double told = -1;
    for (;;) {
        {
            std::unique_lock wait(tickLock_);
            if (jobsEnded_.wait_for(wait, TICK, [&] { return jobsEnded.load(); })) return;
        }
        {
            const std::lock_guard lock(trackedLock_);
            for (const auto& [index, progress] : tracked_)
                progress_.SetFile(index, std::min(progress->Poll(), MOST_WHILE_RUNNING));
        }
        const double fraction = progress_.Fraction();
        timeLeft.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), fraction);
        const std::optional<double> secondsLeft = timeLeft.SecondsLeft();
        const std::string text = secondsLeft ? TimeLeftText(*secondsLeft) : std::string();
        const std::lock_guard lock(observerLock_);
        if (fraction == told && text == timeLeft_) continue;
        told = fraction;
        timeLeft_ = text;
        try {
            observer_.ProgressChanged(fraction, timeLeft_);
        } catch (...) {
            // Shown at the next tick, or not at all.
        }
    }
}

}  // namespace tovrane
