#pragma once
// One batch engine for every front end: a queue of files, each one record
// with its state, converted with up to N jobs at once, each file with its own
// tools, each job taking the next file not begun.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchProgress.h"
#include "batch/DiskRoom.h"
#include "batch/Outcome.h"
#include "job/Stage.h"
#include "batch/WorkEstimate.h"
#include "tools/ToolPause.h"

namespace tovrane {

class TBatch;
class TFileProgress;

struct TBatchSettings {
    // The multiplexer's -fps text, or AUTO_FRAME_RATE: each file's own header rate.
    std::string FrameRate;
    int32_t AudioBitrate = 128000;
    // MP3 audio goes into the MP4 as it is: no decoder, no encoder.
    bool KeepMp3 = false;
    // Files converted at once (at least 1).
    int Jobs = 1;
    // Folder the tools are looked up in, ending in "/".
    std::string AppDir;
    // Each converted MP4 gets its source's modification time.
    bool KeepDate = false;
    // The folder of every file whose entry names none; empty: beside each input.
    std::string OutputDir{};
    // Each MP4 is checked against its source before it moves into place.
    bool Verify = true;
    // Where the free space of a work folder comes from (tests give their own).
    TFreeSpaceSource FreeSpace = FolderFreeSpace;
};

// A file's number in its batch, from 0: it stays while files join.
using TFileId = size_t;

// Where a file of a batch is. It only ever moves forward: down the phases,
// and within Running down the stages.
struct TFileState {
    enum class TPhase {
        Waiting,         // not begun
        Taken,           // by a job, which looks for room in its folder
        WaitingForRoom,  // until its folder has room
        Running,         // at Stage (none before the first), Share of it done
        Ended,           // as Outcome says
    };
    TPhase Phase = TPhase::Waiting;
    std::optional<TStage> Stage;
    double Share = 0;
    TFileOutcome Outcome;
};

// One file as a front end hands it to the batch.
struct TBatchEntry {
    std::string Path;
    // Where its MP4 and its work files go; empty: the batch's OutputDir.
    std::string OutputDir{};
};

// One file of a batch, or of a plan not yet added.
struct TBatchFile {
    TFileId Id = 0;  // set when it joins
    std::string Path;
    std::string Output;
    std::string OutputDir;  // empty: beside its input
    bool Skip = false;      // left out: its outcome is Skipped
    TWorkPlan Header;       // what its header announces, read when it was planned
    TFileState State;
};

// A copy of the batch as it stands, for a front end to draw.
struct TBatchSnapshot {
    std::vector<TBatchFile> Files;  // in file order
    double Fraction = 0;            // of the whole batch, 0 to 1
    std::string TimeLeft;           // empty while nothing can be said
    bool AllEnded = true;           // every file has ended (a batch of none too)
    bool Paused = false;            // see TBatch::Pause
};

// Files planned for a batch: their outputs are reserved against every other
// plan of it until the plan is added or dropped (destroyed).
class TBatchPlan {
public:
    TBatchPlan() = default;
    TBatchPlan(TBatchPlan&& other) noexcept;
    TBatchPlan& operator=(TBatchPlan&& other) noexcept;
    ~TBatchPlan();

    // Path, Output, OutputDir and Header of each file, in the order given.
    const std::vector<TBatchFile>& Files() const { return files_; }
    // Leaves out the files for which leaveOut is true; they do not join.
    template <typename TPredicate>
    void LeaveOut(TPredicate leaveOut) {
        std::erase_if(files_, leaveOut);
    }

private:
    friend class TBatch;
    void Release();

    TBatch* batch_ = nullptr;
    uint64_t id_ = 0;
    std::vector<TBatchFile> files_;
};

// What a front end is told while a batch runs. The calls come from the jobs'
// threads and the ticker, one at a time, in the order of the changes.
class TBatchObserver {
public:
    virtual ~TBatchObserver() = default;
    // Something in the batch has changed: a file's state, the files, the
    // progress. Where a running file's step changed, an exception fails that
    // file at the stage it is in; it is ignored otherwise.
    virtual void Changed(const TBatchSnapshot& /*snapshot*/) {}
    // The text form of a command, just before it runs: the documented way to
    // a log or a test; no front end shows it.
    virtual void CommandStarted(const std::string& /*text*/) {}
    // P failed because another process is converting it.
    virtual void ConvertedElsewhere(const std::string& /*P*/) {}
};

class TBatch {
public:
    TBatch(TBatchSettings settings, TBatchObserver& observer);
    ~TBatch();
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

    // From any thread: plans the entries' outputs against every file of the
    // batch and of its other plans, and reserves them. An entry whose file is
    // in the batch or in another plan already is left out. The headers are
    // read here, before the lock is taken.
    TBatchPlan Plan(const std::vector<TBatchEntry>& entries);
    // The planned files join the batch after those already there; skips[i]
    // (none where empty) leaves file i of the plan out as Skipped. A file
    // whose path is in the batch already is not added again. False, with
    // nothing added, once the batch is closed or stopping. The observer hears
    // of them at the next tick (Add may be called from inside its call).
    bool Add(TBatchPlan plan, const std::vector<bool>& skips = {});
    // No file joins any more: Run() returns once every file has ended.
    void Close();
    // Every record, in file order, with the batch's progress.
    TBatchSnapshot Snapshot() const;
    // From any thread but not from inside an observer call (the observer is
    // told at once): a file still waiting ends as Removed and never begins;
    // false, with nothing changed, for any other.
    bool Remove(TFileId id);
    // From any thread: the running tools are stopped (SIGSTOP to their process
    // groups), no tool starts and no file begins, and the clock of the progress
    // and the time left stands still, until Resume(). Cancel and the end of
    // the program end a paused batch as any other. Not from inside an observer call.
    void Pause();
    void Resume();

    // Converts the batch on the calling thread and up to Jobs - 1 more; returns
    // once it is closed (or stopping) and every file has ended, joined ones
    // included. No file begins once Cancel() has been called or the
    // application is terminating; a running one is then interrupted.
    TBatchOutcome Run();

    // From any thread: every running tool is ended, every running file
    // interrupted (its work files removed, an earlier output untouched), and
    // no further file begins.
    void Cancel();

    // The engine's side, for the jobs.
    const TBatchSettings& Settings() const { return settings_; }
    // The folder file id's MP4 and work files go into; empty: beside it.
    const std::string& OutputDirOf(TFileId id) const { return FileAt(id).OutputDir; }
    bool StopRequested() const;
    const std::atomic<bool>& CancelFlag() const { return cancelled_; }
    // The tools of the batch, and its clock, while it is paused.
    TToolPause& ToolPause() { return pause_; }
    // The thread Run() was called on: the only one that handles its events while a tool waits.
    bool OnRunThread() const { return std::this_thread::get_id() == runThread_; }
    // File id is at that stage now.
    void ShowStage(TFileId id, TStage stage);
    void TellCommand(const std::string& text);
    void TellConvertedElsewhere(const std::string& P);
    // What the header of file id announces.
    const TWorkPlan& PlanOf(TFileId id) const { return FileAt(id).Header; }
    // File id has come this far (0 to 1).
    void SetFileProgress(TFileId id, double fraction);
    // While a file runs, its progress is polled (between Track and Untrack).
    void Track(TFileId id, TFileProgress& progress);
    void Untrack(TFileId id);

private:
    friend class TBatchPlan;

    // Stays where it is while files join.
    const TBatchFile& FileAt(TFileId id) const;
    // Called with filesLock_ held.
    TBatchSnapshot SnapshotLocked() const;
    bool AllEndedLocked() const;
    // Gives a plan's reservations back.
    void Release(uint64_t plan);
    // One job: takes the next file not begun until none is left and the
    // batch is closed or stopping.
    void RunJob();
    std::optional<TFileId> TakeFile();
    void RunFile(TFileId id);
    // Room for file id's work files, waited for; false when the batch stopped first.
    bool EnterRoom(TFileId id);
    // What file id's work files take on disk now (0 before its work folder is made).
    uint64_t WrittenBy(TFileId id);
    // Moves file id on to phase and stage (under filesLock_) and tells the observer,
    // under observerLock_. The observer's exception comes through when rethrow is set.
    void Move(TFileId id, TFileState::TPhase phase, std::optional<TStage> stage, bool rethrow);
    // The batch as it stands, to the observer.
    void Tell();
    // Every quarter second until the jobs end: the running files' progress, and the time left.
    void Tick(const std::atomic<bool>& jobsEnded);

    const TBatchSettings settings_;
    TBatchObserver& observer_;
    std::atomic<bool> cancelled_{false};
    TToolPause pause_;
    std::thread::id runThread_;
    TBatchProgress progress_{{}};
    // The files, the outputs reserved by plans not yet added, and whether
    // the batch takes no more.
    mutable std::mutex filesLock_;
    std::condition_variable filesChanged_;
    std::vector<std::unique_ptr<TBatchFile>> files_;
    std::set<std::string> paths_;  // of files_
    std::map<uint64_t, std::vector<TBatchFile>> plans_;
    uint64_t lastPlan_ = 0;
    bool closed_ = false;
    // The time left and the number of files as last told; under filesLock_.
    std::string timeLeft_;
    size_t toldTotal_ = 0;
    TDiskRoom room_;
    // The running files' progress, polled by the ticker.
    std::mutex trackedLock_;
    std::map<TFileId, TFileProgress*> tracked_;
    // The ticker's wait, cut short when the jobs end.
    std::mutex tickLock_;
    std::condition_variable jobsEnded_;
    // One observer call at a time, in the order of the changes.
    std::mutex observerLock_;
};

// Files a batch converts at once when nothing says otherwise: the CPUs this
// process may use, at most 64.
int DefaultJobs();
inline constexpr int MOST_JOBS = 64;

}  // namespace tovrane
