#include "Batch.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "ConvJob.h"
#include "FileProgress.h"
#include "FileTests.h"
#include "Paths.h"
#include "Terminate.h"
#include "TimeLeft.h"
#include "ToolSlots.h"

namespace tovrane {
namespace {

constexpr auto TICK = std::chrono::milliseconds(250);
// A running file's share stops short of full until the file has ended, so the
// bar is full only once every file is.
constexpr double MOST_WHILE_RUNNING = 0.999;

// What a file is expected to take, so that the bar keeps an even pace over a
// batch of short and long files; a skipped file takes nothing.
double ExpectedSeconds(const std::string& P, const TWorkPlan& plan, int32_t audioBitrate, bool skip) {
    double sum = 0;
    if (!skip)
        for (const TStagePlan& stage : FileStagePlan(P, plan, audioBitrate)) sum += stage.ExpectedSeconds;
    return sum;
}

}  // namespace

int DefaultJobs() { return std::min(CpuCount(), MOST_JOBS); }

TBatch::TBatch(std::vector<std::string> files, TBatchSettings settings, TBatchObserver& observer,
               std::vector<std::string> outputs, std::vector<bool> skip)
    : settings_(std::move(settings)), observer_(observer), room_(settings_.FreeSpace) {
    if (outputs.empty()) outputs = PlanOutputs(files, settings_.OutputDir);
    std::vector<std::string> outputDirs = settings_.OutputDirs;
    const std::lock_guard lock(filesLock_);
    AppendFiles(files, outputs, outputDirs, skip);
    toldTotal_ = files_.size();
}

TBatch::~TBatch() = default;

void TBatch::AppendFiles(std::vector<std::string>& files, std::vector<std::string>& outputs,
                         std::vector<std::string>& outputDirs, std::vector<bool>& skip) {
    std::vector<double> weights;
    const size_t first = files_.size();
    for (size_t i = 0; i < files.size(); ++i) {
        auto file = std::make_unique<TBatchFile>();
        file->Path = std::move(files[i]);
        file->Output = std::move(outputs[i]);
        file->OutputDir = outputDirs.empty() ? settings_.OutputDir : std::move(outputDirs[i]);
        file->Skip = !skip.empty() && skip[i];
        file->Plan = ReadWorkPlan(file->Path);
        file->Plan.KeepMp3 = settings_.KeepMp3;
        file->Outcome.End = file->Skip ? TFileOutcome::TEnd::Skipped : TFileOutcome::TEnd::NotBegun;
        weights.push_back(ExpectedSeconds(file->Path, file->Plan, settings_.AudioBitrate, file->Skip));
        files_.push_back(std::move(file));
    }
    progress_.Add(weights);
    // A skipped file takes no time of the batch.
    for (size_t i = first; i < files_.size(); ++i)
        if (files_[i]->Skip) progress_.SetFile(i, 1.0);
}

bool TBatch::Add(std::vector<std::string> files, std::vector<std::string> outputs,
                 std::vector<std::string> outputDirs, std::vector<bool> skip) {
    const std::unique_lock lock(filesLock_);
    if (closed_ || StopRequested()) return false;
    AppendFiles(files, outputs, outputDirs, skip);
    filesChanged_.notify_all();
    return true;
}

std::vector<std::string> TBatch::Files() const {
    const std::lock_guard lock(filesLock_);
    std::vector<std::string> paths;
    for (const auto& file : files_) paths.push_back(file->Path);
    return paths;
}

std::vector<std::string> TBatch::Outputs() const {
    const std::lock_guard lock(filesLock_);
    std::vector<std::string> paths;
    for (const auto& file : files_) paths.push_back(file->Output);
    return paths;
}

const TBatch::TBatchFile& TBatch::FileAt(size_t index) const {
    const std::lock_guard lock(filesLock_);
    return *files_[index];
}

size_t TBatch::FileCount() const {
    const std::lock_guard lock(filesLock_);
    return files_.size();
}

TBatchOutcome TBatch::Run() {
    runThread_ = std::this_thread::get_id();
    const int jobs = std::clamp(settings_.Jobs, 1, MOST_JOBS);
    // The jobs' tools and the streams each job encodes side by side share one limit.
    SetToolLimit(std::max(CpuCount(), jobs));
    std::atomic<bool> jobsEnded{false};
    std::thread ticker([&] { Tick(jobsEnded); });
    // Every job from the start: files that join later find them.
    std::vector<std::thread> helpers;
    for (int helper = 1; helper < jobs; ++helper) {
        try {
            helpers.emplace_back([this] { RunJob(); });
        } catch (const std::system_error&) {
            break;  // fewer at once, the same files
        }
    }
    RunJob();
    for (std::thread& helper : helpers) helper.join();
    {
        const std::lock_guard lock(tickLock_);
        jobsEnded = true;
    }
    jobsEnded_.notify_all();
    ticker.join();
    TBatchOutcome outcome;
    outcome.Cancelled = cancelled_;
    outcome.Verified = settings_.Verify;
    const std::lock_guard lock(filesLock_);
    for (const auto& file : files_) outcome.Files.push_back(file->Outcome);
    return outcome;
}

void TBatch::RunJob() {
    while (const std::optional<size_t> index = TakeFile()) {
        TFileOutcome outcome = RunFile(*index);
        const std::lock_guard lock(filesLock_);
        files_[*index]->Outcome = std::move(outcome);
        --busyJobs_;
        filesChanged_.notify_all();
    }
}

std::optional<size_t> TBatch::TakeFile() {
    std::unique_lock lock(filesLock_);
    for (;;) {
        if (closed_) return std::nullopt;
        if (next_ < files_.size()) {
            ++busyJobs_;
            return next_++;
        }
        // Nothing left and nothing running: no file can join any more.
        if (busyJobs_ == 0) {
            closed_ = true;
            filesChanged_.notify_all();
            return std::nullopt;
        }
        filesChanged_.wait(lock);
    }
}

TFileOutcome TBatch::RunFile(size_t index) {
    const TBatchFile& file = FileAt(index);
    if (file.Skip) return file.Outcome;
    if (StopRequested()) return {};
    try {
        ShowStep(index, TStep::Begin);
    } catch (...) {
        // Texts that could not be shown do not stop the batch.
    }
    TFileOutcome outcome;
    // A path no system call takes whole fails at its source check: it has no work files to make room for.
    const bool needsRoom = FitsSystemCalls(file.Path);
    const bool entered = !StopRequested() && (!needsRoom || EnterRoom(index));
    // The room may have come after the stop.
    if (entered && !StopRequested()) {
        TConvJob job(*this, index);
        outcome = job.Convert(file.Path, file.Output);
    }
    if (settings_.KeepDate && outcome.End == TFileOutcome::TEnd::Converted)
        CopyModificationTime(file.Path, file.Output);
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
    if (entered && needsRoom) room_.Leave(index);
    return outcome;
}

bool TBatch::EnterRoom(size_t index) {
    const TBatchFile& file = FileAt(index);
    // The work folder lies beside the MP4.
    return room_.Enter(
        index, FolderPart(file.Output), EstimateWorkBytes(file.Plan, settings_.AudioBitrate),
        [this, index] { return WrittenBy(index); }, [this] { return StopRequested(); },
        [this, index] {
            try {
                ShowStep(index, TStep::WaitingForRoom);
            } catch (...) {
                // The wait goes on unseen.
            }
        });
}

void TBatch::Cancel() { cancelled_ = true; }

bool TBatch::StopRequested() const { return cancelled_ || Terminating(); }

void TBatch::ShowStep(size_t index, TStep step) {
    const size_t total = FileCount();
    const std::string& P = FileAt(index).Path;
    const std::lock_guard lock(observerLock_);
    observer_.StepShown({.Index = index, .Total = total, .Path = P, .Step = step});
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

uint64_t TBatch::WrittenBy(size_t index) {
    const std::lock_guard lock(trackedLock_);
    const auto tracked = tracked_.find(index);
    return tracked == tracked_.end() ? 0 : tracked->second->WrittenBytes();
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
        const size_t total = FileCount();
        const std::lock_guard lock(observerLock_);
        if (total != toldTotal_) {
            toldTotal_ = total;
            try {
                observer_.FilesAdded(total);
            } catch (...) {
                // The next step shows the new total.
            }
        }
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
