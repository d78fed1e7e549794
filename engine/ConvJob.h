#pragma once
// One batch of conversions: the fields the pipeline works on and the
// operation that shows the current texts. The GUI's worker thread and
// tovrane-cli both derive from it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BatchProgress.h"
#include "RunAndWait.h"
#include "SourceCheck.h"

namespace tovrane {
struct TCommand;
}

class TConvJob {
public:
    TConvJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate);
    virtual ~TConvJob() = default;

    // The batch: for each file the progress and step texts, ShowTexts(),
    // then ConvertFile() with the output the batch plans for it (no two files
    // of one batch share an output). Starts no new file once the application
    // is terminating or the batch is cancelled.
    void RunBatch();
    // Entry i of the batch: its progress and step texts, ShowTexts(), then
    // ConvertFile(FileList[i], out) unless the application is terminating or
    // the batch is cancelled by then; true when the file was begun (and
    // counted in FilesStarted). Progress has the file whole once it is done.
    bool ConvertEntry(size_t i, const std::string& out);

    // Stops the batch, from any thread: the running tool is ended, the file
    // it worked on is interrupted (no failure, its work files removed, its
    // output untouched) and no further file or tool starts.
    void Cancel();
    bool WasCancelled() const;

    // Converts one file into out (by default OutputPath(P)); the outcome shows
    // only in ErrorCount, ErrorLog and on disk. Once the application is
    // terminating no further tool starts and the file fails at the stage it
    // was in; so does an exception inside.
    void ConvertFile(const std::string& P);
    void ConvertFile(const std::string& P, const std::string& out);
    // Removes the work files of P.
    void DeleteWorkFiles(const std::string& P);

    const std::vector<std::string>& FileList;
    // The multiplexer's -fps text, or AUTO_FRAME_RATE: each file's own header rate.
    std::string FrameRate;
    int32_t AudioBitrate;
    int32_t ErrorCount = 0;
    std::string ErrorLog;
    std::string ProgressText;
    std::string StepText;

    // Folder the tools are looked up in, ending in "/"; the running program's folder by default.
    std::string AppDir;
    // What becomes of a tool still running when the application terminates.
    tovrane::TOnTerminate ToolsOnTerminate = tovrane::TOnTerminate::LeaveRunning;

    // Files RunBatch has begun to convert (fewer than FileList when it stopped early).
    int32_t FilesStarted = 0;
    // Files begun but stopped by Cancel; neither converted nor failed.
    int32_t FilesInterrupted = 0;
    // How far the batch has come, stage by stage; the jobs of one batch may share it.
    std::shared_ptr<tovrane::TBatchProgress> Progress;

protected:
    // Shows ProgressText and StepText; returns when they are shown.
    virtual void ShowTexts() = 0;
    // Told the text form of each command just before it runs; one call at a
    // time, from the thread that runs the command.
    virtual void CommandStarted(const std::string& /*text*/) {}
    // Told that P failed because another process is converting it.
    virtual void ConvertedElsewhere(const std::string& /*P*/) {}
    // Told that Progress has moved on.
    virtual void ProgressChanged() {}

private:
    enum class TStage { Split, Video, Audio, Compress, Mux, Incomplete };
    std::string FailureMessage(TStage stage) const;

    // The stages of one file; false at the first failed check, stage telling which.
    bool ConvertStages(const std::string& P, const std::string& out, TStage& stage);
    // Decodes and encodes the MP3 streams 0 .. streams - 1, side by side up to
    // one a CPU; false when any of them failed.
    bool CompressStreams(const std::string& P, int streams);
    // Stream n to P.n.wav and on to P.n.m4a; false when it failed, or when
    // another stream had failed before a tool of this one started.
    bool CompressStream(const std::string& P, int n, const std::atomic<bool>& otherFailed);
    // Moves the finished MP4 onto out, or, for an incomplete source, beside
    // it (failing the file at Incomplete); false when the move fails.
    bool PlaceResult(const std::string& mux, const std::string& out, TStage& stage);
    // FrameRate, or the rate of P's header when FrameRate is AUTO_FRAME_RATE.
    std::string FrameRateOf(const std::string& P) const;
    void Show(const char* stepText);
    // The current file's stages: how many there are, once the split tells, and
    // one more done (from the job's thread or a helper thread of it).
    void PlanStages(int stages);
    void StageDone();
    void SetFileProgress(double fraction);
    // True once no further tool may start and a running one is given up:
    // the application is terminating, or the batch is cancelled.
    bool StopRequested() const;
    // Runs a stage's command, from the job's thread or a helper thread of it,
    // once fewer tools than the process's limit run; true when it started and
    // exited with status 0 (any status when exitStatusCounts is false), and
    // no stop was requested. Every tool starts here.
    bool Run(const tovrane::TCommand& command, bool exitStatusCounts = true);
    // Counts the failure and adds its entry to the log.
    void RecordFailure(const std::string& P, TStage stage);

    std::atomic<bool> Cancelled{false};
    // The entry being converted, and how far its stages have come.
    size_t CurrentEntry = 0;
    std::atomic<int> StagesDone{0};
    std::atomic<int> StagesPlanned{1};
    // The current file's packets, against its index.
    tovrane::TSourceCheck source_;
    // The thread ConvertFile runs on: the only one that handles events while a tool runs.
    std::thread::id jobThread_;
    std::mutex commandStartedLock_;
};
