#pragma once
// One batch engine for every front end: the files of a batch converted with up
// to N jobs at once, each file with its own tools, each job taking the next
// file not begun.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BatchProgress.h"
#include "DiskRoom.h"
#include "Outcome.h"
#include "StepTexts.h"
#include "WorkEstimate.h"

namespace tovrane {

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
    // The folder every MP4 and every work file goes into; empty: beside each input.
    std::string OutputDir{};
    // The same for each file, where files go to different places; empty:
    // OutputDir for every file. The caller then plans the outputs too.
    std::vector<std::string> OutputDirs{};
    // Each MP4 is checked against its source before it moves into place.
    bool Verify = true;
    // Where the free space of a work folder comes from (tests give their own).
    TFreeSpaceSource FreeSpace = FolderFreeSpace;
};

// A running file's step, as a front end shows it.
struct TFileStep {
    size_t Index = 0;  // in the batch, from 0
    size_t Total = 0;  // files in the batch
    std::string Path;
    TStep Step = TStep::Begin;
};

// What a front end is told while a batch runs. The calls come from the jobs'
// threads, one at a time.
class TBatchObserver {
public:
    virtual ~TBatchObserver() = default;
    // A file's step has changed; returns when it is shown. An exception fails
    // the file at the stage it is in (it is ignored for Begin and WaitingForRoom).
    virtual void StepShown(const TFileStep& /*step*/) {}
    // A file has ended; it shows no further step.
    virtual void FileEnded(size_t /*index*/, const TFileOutcome& /*outcome*/) {}
    // Files have joined the batch: it now holds total.
    virtual void FilesAdded(size_t /*total*/) {}
    // The batch has come further: fraction 0 to 1, and the time left as a text
    // (empty while nothing can be said).
    virtual void ProgressChanged(double /*fraction*/, const std::string& /*timeLeft*/) {}
    // The text form of a command, just before it runs: the documented way to
    // a log or a test; no front end shows it.
    virtual void CommandStarted(const std::string& /*text*/) {}
    // P failed because another process is converting it.
    virtual void ConvertedElsewhere(const std::string& /*P*/) {}
};

class TBatch {
public:
    // outputs[i] is where files[i] goes (PlanOutputs); empty: planned here.
    // A file whose skip is true is left out: its outcome is Skipped.
    TBatch(std::vector<std::string> files, TBatchSettings settings, TBatchObserver& observer,
           std::vector<std::string> outputs = {}, std::vector<bool> skip = {});
    ~TBatch();
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

    // Converts the batch on the calling thread and up to Jobs - 1 more; returns
    // when every file, joined ones included, has ended. No file begins once
    // Cancel() has been called or the application is terminating; a running one
    // is then interrupted.
    TBatchOutcome Run();

    // From any thread: files join the batch after those already there, with
    // their outputs planned (PlanOutputs, against Outputs()), and output folders
    // and skips as the constructor takes them (empty: none). False, with nothing
    // added, once the batch has stopped or its last job has ended.
    bool Add(std::vector<std::string> files, std::vector<std::string> outputs,
             std::vector<std::string> outputDirs = {}, std::vector<bool> skip = {});
    // The files of the batch and their outputs so far, in order.
    std::vector<std::string> Files() const;
    std::vector<std::string> Outputs() const;

    // From any thread: every running tool is ended, every running file
    // interrupted (its work files removed, an earlier output untouched), and
    // no further file begins.
    void Cancel();

    // The engine's side, for the jobs.
    const TBatchSettings& Settings() const { return settings_; }
    // The folder file index's MP4 and work files go into; empty: beside it.
    const std::string& OutputDirOf(size_t index) const { return FileAt(index).OutputDir; }
    bool StopRequested() const;
    const std::atomic<bool>& CancelFlag() const { return cancelled_; }
    // The thread Run() was called on: the only one that handles its events while a tool waits.
    bool OnRunThread() const { return std::this_thread::get_id() == runThread_; }
    void ShowStep(size_t index, TStep step);
    void TellCommand(const std::string& text);
    void TellConvertedElsewhere(const std::string& P);
    // What the header of file index announces.
    const TWorkPlan& PlanOf(size_t index) const { return FileAt(index).Plan; }
    // File index has come this far (0 to 1).
    void SetFileProgress(size_t index, double fraction);
    // While a file runs, its progress is polled (between Track and Untrack).
    void Track(size_t index, TFileProgress& progress);
    void Untrack(size_t index);

private:
    struct TBatchFile {
        std::string Path;
        std::string Output;
        std::string OutputDir;
        bool Skip = false;
        TWorkPlan Plan;
        TFileOutcome Outcome;
    };
    // Stays where it is while files join.
    const TBatchFile& FileAt(size_t index) const;
    size_t FileCount() const;
    // Appends the files; their weights go to the bar. Under filesLock_.
    void AppendFiles(std::vector<std::string>& files, std::vector<std::string>& outputs,
                     std::vector<std::string>& outputDirs, std::vector<bool>& skip);
    // One job: takes the next file not begun until none is left and no other
    // job runs one (a running file's job may still see files join).
    void RunJob();
    std::optional<size_t> TakeFile();
    TFileOutcome RunFile(size_t index);
    // Room for file index's work files, waited for; false when the batch stopped first.
    bool EnterRoom(size_t index);
    // What file index's work files take on disk now (0 before its work folder is made).
    uint64_t WrittenBy(size_t index);
    void TellProgress();
    // Every quarter second until the jobs end: the running files' progress, and the time left.
    void Tick(const std::atomic<bool>& jobsEnded);

    const TBatchSettings settings_;
    TBatchObserver& observer_;
    std::atomic<bool> cancelled_{false};
    std::thread::id runThread_;
    TBatchProgress progress_{{}};
    // The files, the next one not begun, the jobs running one, and whether
    // the batch takes no more.
    mutable std::mutex filesLock_;
    std::condition_variable filesChanged_;
    std::vector<std::unique_ptr<TBatchFile>> files_;
    size_t next_ = 0;
    int busyJobs_ = 0;
    bool closed_ = false;
    // The total last told to the observer; the ticker's alone.
    size_t toldTotal_ = 0;
    TDiskRoom room_;
    // The running files' progress, polled by the ticker.
    std::mutex trackedLock_;
    std::map<size_t, TFileProgress*> tracked_;
    // The ticker's wait, cut short when the jobs end.
    std::mutex tickLock_;
    std::condition_variable jobsEnded_;
    // The time left as last told; the ticker's alone.
    std::string timeLeft_;
    // One observer call at a time.
    std::mutex observerLock_;
};

// Files a batch converts at once when nothing says otherwise: the CPUs this
// process may use, at most 64.
int DefaultJobs();
inline constexpr int MOST_JOBS = 64;

}  // namespace tovrane
