#include "batch/Batch.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "job/ConvJob.h"
#include "files/FileList.h"
#include "job/FileProgress.h"
#include "files/FileTests.h"
#include "files/Paths.h"
#include "tools/Terminate.h"
#include "batch/TimeLeft.h"
#include "tools/ToolSlots.h"

namespace tovrane {
namespace {

using TPhase = TFileState::TPhase;

constexpr auto TICK = std::chrono::milliseconds(250);
// A running file's share stops short of full until the file has ended, so the
// bar is full only once every file is.
constexpr double MOST_WHILE_RUNNING = 0.999;

// What a file is expected to take, so that the bar keeps an even pace over a
// batch of short and long files; a skipped file takes nothing.
double ExpectedSeconds(const TBatchFile& file, int32_t audioBitrate) {
    double sum = 0;
    if (!file.Skip)
        for (const TStagePlan& stage : FileStagePlan(file.Path, file.Header, audioBitrate))
            sum += stage.ExpectedSeconds;
    return sum;
}

}  // namespace

int DefaultJobs() { return std::min(CpuCount(), MOST_JOBS); }

TBatchPlan::TBatchPlan(TBatchPlan&& other) noexcept
    : batch_(std::exchange(other.batch_, nullptr)), id_(other.id_), files_(std::move(other.files_)) {}

TBatchPlan& TBatchPlan::operator=(TBatchPlan&& other) noexcept {
    if (this != &other) {
        Release();
        batch_ = std::exchange(other.batch_, nullptr);
        id_ = other.id_;
        files_ = std::move(other.files_);
    }
    return *this;
}

TBatchPlan::~TBatchPlan() { Release(); }

void TBatchPlan::Release() {
    if (batch_) std::exchange(batch_, nullptr)->Release(id_);
}

TBatch::TBatch(TBatchSettings settings, TBatchObserver& observer)
    : settings_(std::move(settings)), observer_(observer), room_(settings_.FreeSpace) {}

TBatch::~TBatch() = default;

TBatchPlan TBatch::Plan(const std::vector<TBatchEntry>& entries) {
    // What the batch and its plans hold already, told apart by what the paths name.
    std::vector<std::string> known;
    {
        const std::lock_guard lock(filesLock_);
        for (const auto& file : files_) known.push_back(file->Path);
        for (const auto& [id, files] : plans_)
            for (const TBatchFile& file : files) known.push_back(file.Path);
    }
    std::vector<std::string> paths;
    for (const TBatchEntry& entry : entries) paths.push_back(entry.Path);
    // In the order given, each path once.
    const std::vector<std::string> fresh = ExpandFileList(paths, known);
    std::vector<TBatchFile> files;
    size_t next = 0;
    for (const TBatchEntry& entry : entries) {
        if (next >= fresh.size() || fresh[next] != entry.Path) continue;
        ++next;
        TBatchFile file;
        file.Path = entry.Path;
        file.OutputDir = entry.OutputDir.empty() ? settings_.OutputDir : entry.OutputDir;
        file.Header = ReadWorkPlan(file.Path);
        file.Header.KeepMp3 = settings_.KeepMp3;
        files.push_back(std::move(file));
    }

    TBatchPlan plan;
    const std::lock_guard lock(filesLock_);
    // No output is another file's input or output, in the batch or planned.
    std::vector<std::string> taken;
    const auto take = [&taken](const TBatchFile& file) {
        taken.push_back(file.Path);
        if (!file.Output.empty()) taken.push_back(file.Output);
    };
    for (const auto& file : files_) take(*file);
    for (const auto& [id, planned] : plans_)
        for (const TBatchFile& file : planned) take(file);
    // One folder at a time, in the order the folders first come.
    std::vector<bool> done(files.size(), false);
    for (size_t first = 0; first < files.size(); ++first) {
        if (done[first]) continue;
        std::vector<size_t> group;
        std::vector<std::string> groupPaths;
        std::vector<std::string> groupTaken = taken;
        for (size_t i = first; i < files.size(); ++i) {
            if (!done[i] && files[i].OutputDir == files[first].OutputDir) {
                done[i] = true;
                group.push_back(i);
                groupPaths.push_back(files[i].Path);
            } else if (files[i].OutputDir != files[first].OutputDir) {
                groupTaken.push_back(files[i].Path);
            }
        }
        const std::vector<std::string> outputs = PlanOutputs(groupPaths, files[first].OutputDir, groupTaken);
        for (size_t k = 0; k < group.size(); ++k) {
            files[group[k]].Output = outputs[k];
            taken.push_back(outputs[k]);
        }
    }
    plan.batch_ = this;
    plan.id_ = ++lastPlan_;
    plans_[plan.id_] = files;
    plan.files_ = std::move(files);
    return plan;
}

void TBatch::Release(uint64_t plan) {
    const std::lock_guard lock(filesLock_);
    plans_.erase(plan);
}

bool TBatch::Add(TBatchPlan plan, const std::vector<bool>& skips) {
    std::vector<TBatchFile> files = std::move(plan.files_);
    {
        const std::lock_guard lock(filesLock_);
        if (plan.batch_ == this) plans_.erase(plan.id_);
        plan.batch_ = nullptr;
        if (closed_ || StopRequested()) return false;
        std::vector<double> weights;
        std::vector<TFileId> skipped;
        for (size_t i = 0; i < files.size(); ++i) {
            if (!paths_.insert(files[i].Path).second) continue;
            auto file = std::make_unique<TBatchFile>(std::move(files[i]));
            file->Id = files_.size();
            file->Skip = i < skips.size() && skips[i];
            file->State = {};
            if (file->Skip) {
                file->State.Phase = TPhase::Ended;
                file->State.Outcome.End = TFileOutcome::TEnd::Skipped;
                skipped.push_back(file->Id);
            }
            weights.push_back(ExpectedSeconds(*file, settings_.AudioBitrate));
            files_.push_back(std::move(file));
        }
        progress_.Add(weights);
        // A skipped file takes no time of the batch.
        for (TFileId id : skipped) progress_.SetFile(id, 1.0);
        filesChanged_.notify_all();
    }
    // The ticker tells: Add may come from inside an observer call.
    return true;
}

void TBatch::Close() {
    const std::lock_guard lock(filesLock_);
    closed_ = true;
    filesChanged_.notify_all();
}

TBatchSnapshot TBatch::Snapshot() const {
    const std::lock_guard lock(filesLock_);
    return SnapshotLocked();
}

TBatchSnapshot TBatch::SnapshotLocked() const {
    TBatchSnapshot snapshot;
    snapshot.Files.reserve(files_.size());
    for (const auto& file : files_) snapshot.Files.push_back(*file);
    snapshot.Fraction = progress_.Fraction();
    snapshot.TimeLeft = timeLeft_;
    snapshot.AllEnded = AllEndedLocked();
    snapshot.Paused = pause_.Paused();
    return snapshot;
}

bool TBatch::AllEndedLocked() const {
    return std::all_of(files_.begin(), files_.end(),
                       [](const auto& file) { return file->State.Phase == TPhase::Ended; });
}

bool TBatch::Remove(TFileId id) {
    {
        const std::lock_guard lock(filesLock_);
        if (id >= files_.size() || files_[id]->State.Phase != TPhase::Waiting) return false;
        TFileState& state = files_[id]->State;
        state.Phase = TPhase::Ended;
        state.Outcome.End = TFileOutcome::TEnd::Removed;
        progress_.Remove(id);
        filesChanged_.notify_all();
    }
    Tell();
    return true;
}

void TBatch::Pause() {
    pause_.Pause();
    Tell();
}

void TBatch::Resume() {
    pause_.Resume();
    {
        const std::lock_guard lock(filesLock_);
        filesChanged_.notify_all();
    }
    Tell();
}

const TBatchFile& TBatch::FileAt(TFileId id) const {
    const std::lock_guard lock(filesLock_);
    return *files_[id];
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
    for (const auto& file : files_) {
        TFileOutcome ended = file->State.Outcome;
        ended.Path = file->Path;
        ended.Output = file->Output;
        ended.OutputDir = file->OutputDir;
        outcome.Files.push_back(std::move(ended));
    }
    return outcome;
}

void TBatch::RunJob() {
    while (const std::optional<TFileId> id = TakeFile()) RunFile(*id);
}

std::optional<TFileId> TBatch::TakeFile() {
    std::unique_lock lock(filesLock_);
    for (;;) {
        const auto waiting = std::find_if(files_.begin(), files_.end(),
                                          [](const auto& file) { return file->State.Phase == TPhase::Waiting; });
        // No file begins while the batch is paused.
        if (waiting != files_.end() && !pause_.Paused()) {
            (*waiting)->State.Phase = TPhase::Taken;
            return (*waiting)->Id;
        }
        // Files may still join until the owner closes the batch; none once it stops.
        if (StopRequested() || (closed_ && waiting == files_.end())) return std::nullopt;
        // Looked at again now and then: the end of the program sets no condition.
        filesChanged_.wait_for(lock, TICK);
    }
}

void TBatch::RunFile(TFileId id) {
    const TBatchFile& file = FileAt(id);
    TFileOutcome outcome;
    // A path no system call takes whole fails at its source check: it has no work files to make room for.
    const bool needsRoom = FitsSystemCalls(file.Path);
    const bool entered = !StopRequested() && (!needsRoom || EnterRoom(id));
    // The room may have come after the stop, or while the batch is paused.
    if (entered && pause_.WaitUntilResumed([this] { return StopRequested(); })) {
        Move(id, TPhase::Running, std::nullopt, false);
        TConvJob job(*this, id);
        outcome = job.Convert(file.Path, file.Output);
    }
    if (settings_.KeepDate && outcome.End == TFileOutcome::TEnd::Converted)
        CopyModificationTime(file.Path, file.Output);
    const bool done = outcome.End != TFileOutcome::TEnd::Interrupted && outcome.End != TFileOutcome::TEnd::NotBegun;
    if (done) progress_.SetFile(id, 1.0);
    {
        const std::lock_guard observe(observerLock_);
        TBatchSnapshot snapshot;
        {
            const std::lock_guard lock(filesLock_);
            TFileState& state = files_[id]->State;
            state.Phase = TPhase::Ended;
            if (done) state.Share = 1.0;
            state.Outcome = std::move(outcome);
            snapshot = SnapshotLocked();
        }
        try {
            observer_.Changed(snapshot);
        } catch (...) {
            // The outcome stands whether it could be shown or not.
        }
    }
    // Once it is told, so that no front end sees more files running than have room.
    if (entered && needsRoom) room_.Leave(id);
}

bool TBatch::EnterRoom(TFileId id) {
    const TBatchFile& file = FileAt(id);
    // The work folder lies beside the MP4.
    return room_.Enter(
        id, FolderPart(file.Output), EstimateWorkBytes(file.Header, settings_.AudioBitrate),
        [this, id] { return WrittenBy(id); }, [this] { return StopRequested(); },
        [this, id] { Move(id, TPhase::WaitingForRoom, std::nullopt, false); });
}

void TBatch::Cancel() {
    cancelled_ = true;
    const std::lock_guard lock(filesLock_);
    filesChanged_.notify_all();
}

bool TBatch::StopRequested() const { return cancelled_ || Terminating(); }

void TBatch::Move(TFileId id, TPhase phase, std::optional<TStage> stage, bool rethrow) {
    const std::lock_guard observe(observerLock_);
    TBatchSnapshot snapshot;
    {
        const std::lock_guard lock(filesLock_);
        TFileState& state = files_[id]->State;
        state.Phase = phase;
        state.Stage = stage;
        snapshot = SnapshotLocked();
    }
    if (rethrow) {
        observer_.Changed(snapshot);
        return;
    }
    try {
        observer_.Changed(snapshot);
    } catch (...) {
        // Texts that could not be shown do not stop the batch.
    }
}

void TBatch::ShowStage(TFileId id, TStage stage) { Move(id, TPhase::Running, stage, true); }

void TBatch::TellCommand(const std::string& text) {
    const std::lock_guard lock(observerLock_);
    observer_.CommandStarted(text);
}

void TBatch::TellConvertedElsewhere(const std::string& P) {
    const std::lock_guard lock(observerLock_);
    observer_.ConvertedElsewhere(P);
}

void TBatch::SetFileProgress(TFileId id, double fraction) {
    const double share = std::min(fraction, MOST_WHILE_RUNNING);
    progress_.SetFile(id, share);
    {
        const std::lock_guard lock(filesLock_);
        TFileState& state = files_[id]->State;
        state.Share = std::max(state.Share, share);
    }
    Tell();
}

void TBatch::Track(TFileId id, TFileProgress& progress) {
    const std::lock_guard lock(trackedLock_);
    tracked_[id] = &progress;
}

uint64_t TBatch::WrittenBy(TFileId id) {
    const std::lock_guard lock(trackedLock_);
    const auto tracked = tracked_.find(id);
    return tracked == tracked_.end() ? 0 : tracked->second->WrittenBytes();
}

void TBatch::Untrack(TFileId id) {
    const std::lock_guard lock(trackedLock_);
    tracked_.erase(id);
}

void TBatch::Tell() {
    const std::lock_guard observe(observerLock_);
    const TBatchSnapshot snapshot = Snapshot();
    try {
        observer_.Changed(snapshot);
    } catch (...) {
        // Progress that could not be shown does not stop a file.
    }
}

void TBatch::Tick(const std::atomic<bool>& jobsEnded) {
    // Paused time is no time of the batch.
    const auto start = pause_.Now();
    TTimeLeft timeLeft;
    double told = -1;
    for (;;) {
        {
            std::unique_lock wait(tickLock_);
            if (jobsEnded_.wait_for(wait, TICK, [&] { return jobsEnded.load(); })) return;
        }
        std::vector<std::pair<TFileId, double>> shares;
        {
            const std::lock_guard lock(trackedLock_);
            for (const auto& [id, progress] : tracked_)
                shares.emplace_back(id, std::min(progress->Poll(), MOST_WHILE_RUNNING));
        }
        for (const auto& [id, share] : shares) progress_.SetFile(id, share);
        const double fraction = progress_.Fraction();
        if (!pause_.Paused()) timeLeft.Add(std::chrono::duration<double>(pause_.Now() - start).count(), fraction);
        const std::optional<double> secondsLeft = timeLeft.SecondsLeft();
        const std::string text = secondsLeft ? TimeLeftText(*secondsLeft) : std::string();
        const std::lock_guard observe(observerLock_);
        TBatchSnapshot snapshot;
        {
            const std::lock_guard lock(filesLock_);
            for (const auto& [id, share] : shares) {
                TFileState& state = files_[id]->State;
                if (state.Phase == TPhase::Running) state.Share = std::max(state.Share, share);
            }
            if (fraction == told && text == timeLeft_ && files_.size() == toldTotal_) continue;
            timeLeft_ = text;
            toldTotal_ = files_.size();
            snapshot = SnapshotLocked();
        }
        told = fraction;
        try {
            observer_.Changed(snapshot);
        } catch (...) {
            // Shown at the next tick, or not at all.
        }
    }
}

}  // namespace tovrane
