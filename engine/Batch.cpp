#include "Batch.h"

#include <algorithm>

#include "ConvJob.h"
#include "FileTests.h"
#include "Paths.h"
#include "SideBySide.h"
#include "Terminate.h"
#include "ToolSlots.h"

namespace tovrane {

int DefaultJobs() { return std::min(CpuCount(), MOST_JOBS); }

TBatch::TBatch(std::vector<std::string> files, TBatchSettings settings, TBatchObserver& observer,
               std::vector<std::string> outputs)
    : files_(std::move(files)),
      outputs_(outputs.empty() ? PlanOutputs(files_) : std::move(outputs)),
      settings_(std::move(settings)),
      observer_(observer),
      progress_(files_.size()) {}

TBatch::~TBatch() = default;

TBatchOutcome TBatch::Run() {
    runThread_ = std::this_thread::get_id();
    const int jobs = std::clamp(settings_.Jobs, 1, MOST_JOBS);
    // The jobs' tools and the streams each job encodes side by side share one limit.
    SetToolLimit(std::max(CpuCount(), jobs));
    TBatchOutcome outcome;
    outcome.Files.resize(files_.size());
    RunSideBySide(static_cast<int>(files_.size()), jobs, [&](int i) { outcome.Files[i] = RunFile(i); });
    outcome.Cancelled = cancelled_;
    return outcome;
}

TFileOutcome TBatch::RunFile(size_t index) {
    if (StopRequested()) return {};
    try {
        ShowStep(index, TStep::Begin);
    } catch (...) {
        // Texts that could not be shown do not stop the batch.
    }
    if (StopRequested()) return {};
    TConvJob job(*this, index);
    TFileOutcome outcome = job.Convert(files_[index], outputs_[index]);
    if (settings_.KeepDate && outcome.End == TFileOutcome::TEnd::Converted)
        CopyModificationTime(files_[index], outputs_[index]);
    if (outcome.End != TFileOutcome::TEnd::Interrupted) SetFileProgress(index, 1.0);
    {
        const std::lock_guard lock(observerLock_);
        try {
            observer_.FileEnded(index, outcome);
        } catch (...) {
            // The outcome stands whether it could be shown or not.
        }
    }
    return outcome;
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
    progress_.SetFile(index, fraction);
    TellProgress();
}

void TBatch::TellProgress() {
    const std::lock_guard lock(observerLock_);
    try {
        observer_.ProgressChanged(progress_.Fraction(), {});
    } catch (...) {
        // Progress that could not be shown does not stop a file.
    }
}

}  // namespace tovrane
