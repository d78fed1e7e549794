#include "job/ConvJob.h"

#include <algorithm>

#include <filesystem>
#include <system_error>

#include "batch/Batch.h"
#include "job/Commands.h"
#include "batch/EncoderThreads.h"
#include "files/FileLock.h"
#include "files/FileTests.h"
#include "job/HeaderRate.h"
#include "job/StepTexts.h"
#include "files/LockName.h"
#include "files/Paths.h"
#include "pmp.h"
#include "tools/RunAndWait.h"
#include "batch/SideBySide.h"
#include "tools/ToolOutput.h"
#include "tools/ToolSlots.h"
#include "job/Verification.h"
#include "files/WorkFolder.h"
#include "work_files.h"

namespace tovrane {
namespace {

constexpr int MAX_STREAMS = quorvil::pmp::MAX_TRACKS;
// Free space below this while a stage runs makes a full disk the cause of its failure.
constexpr uint64_t LOW_SPACE = 1 << 20;

namespace work_files = quorvil::work_files;

// What the work files in the private folder are named after.
const std::string W = work_files::WORK;

// Streams 0, 1, ... of the kind that exist in folderFd and are non-empty, up to the first gap.
int CountStreams(int folderFd, const std::string& kind) {
    int count = 0;
    while (count < MAX_STREAMS && FileReadyAt(folderFd, StreamPath(W, count, kind))) ++count;
    return count;
}

// The tools start in the work folder: a relative name would name something there.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

TFileOutcome EndedAs(TFileOutcome::TEnd end) {
    TFileOutcome outcome;
    outcome.End = end;
    return outcome;
}

}  // namespace

TConvJob::TConvJob(TBatch& batch, size_t index) : batch_(batch), index_(index) {}

TFileOutcome TConvJob::Convert(const std::string& P, const std::string& out) {
    try {
        return ConvertHeld(P, out);
    } catch (...) {
        // Not even the lock or the work name could be had.
        return batch_.StopRequested() ? EndedAs(TFileOutcome::TEnd::Interrupted) : Failure(P, TStage::Split);
    }
}

TFileOutcome TConvJob::ConvertHeld(const std::string& P, const std::string& out) {
    // What tells already that no tool could convert it.
    source_ = CheckSource(P);
    if (source_.Problem != TSourceProblem::None) return Failure(P, TStage::Split, TFailureCause::Source);
    // No file system here takes that name.
    if (!NameFits(out)) return Failure(P, TStage::Mux);
    const std::string& outputDir = batch_.OutputDirOf(index_);
    // The MP4 and the work folder go here; no tool could write there.
    outputFolder_ = FolderPart(out);
    if (FolderAccess(outputFolder_) == TFolderAccess::ReadOnly) {
        unwritableFolder_ = outputFolder_;
        return Failure(P, TStage::Split, TFailureCause::Folder);
    }
    // Held until the work folder is gone. In an output folder nothing there
    // before is ours: the lock is made only where its name is free.
    const TFileLock lock(InputLockPath(P, outputDir),
                         outputDir.empty() ? TFileLock::TCreate::Reuse : TFileLock::TCreate::OnlyNew);
    if (lock.State() == TFileLock::TState::Busy) {
        // Another run's files: nothing of them is touched.
        batch_.TellConvertedElsewhere(P);
        return Failure(P, TStage::Split, TFailureCause::Busy);
    }
    if (!outputDir.empty() && lock.State() != TFileLock::TState::Held) return Failure(P, TStage::Split);
    RemoveLeftWorkFolders(outputFolder_);
    const TWorkFolder work(outputFolder_, FileNamePart(P));
    if (!work.Made())
        return batch_.StopRequested() ? EndedAs(TFileOutcome::TEnd::Interrupted) : Failure(P, TStage::Split);
    work_ = &work;
    // Paused time moves no stage on by its clock.
    progress_.emplace(FileStagePlan(W, batch_.PlanOf(index_), batch_.Settings().AudioBitrate), work.Descriptor(),
                      [this] { return batch_.ToolPause().Now(); });
    batch_.Track(index_, *progress_);
    stage_ = TStage::Split;
    bool converted = false;
    try {
        converted = ConvertStages(Absolute(P), out);
    } catch (...) {
        // Fails this file at the stage it was in; the batch goes on.
    }
    batch_.Untrack(index_);
    work_ = nullptr;
    if (converted) return EndedAs(TFileOutcome::TEnd::Converted);
    // Stopped, not failed: an earlier output stays as it was.
    if (batch_.StopRequested()) return EndedAs(TFileOutcome::TEnd::Interrupted);
    const bool full = (diskFull_ || lowSpace_) && cause_ != TFailureCause::Incomplete && cause_ != TFailureCause::Differs;
    TFileOutcome outcome = Failure(P, stage_, full ? TFailureCause::DiskFull : cause_);
    if (!incompleteOutput_.empty()) {
        outcome.End = TFileOutcome::TEnd::Incomplete;
        outcome.IncompleteOutput = incompleteOutput_;
    }
    return outcome;
}

bool TConvJob::ConvertStages(const std::string& P, const std::string& out) {
    const int folder = work_->Descriptor();
    Show(TStage::Split);
    // Cut inside its index or its first packet (as the check before the lock found): nothing to convert.
    if (source_.Incomplete && source_.WholePackets == 0) {
        cause_ = TFailureCause::Incomplete;
        return false;
    }
    // The splitter always exits with 0: only a failed start or a signal tells.
    lowSpace_ = false;
    const TWorkPlan& announced = batch_.PlanOf(index_);
    encodesAhead_.Expect(announced.AudioEncodedAgain() ? announced.Streams : 0);
    const TStageId split = {TStage::Split};
    StageBegun(split);
    if (!Run(SplitCommand(P, W), false)) return false;

    cause_ = TFailureCause::NoVideo;
    if (!FileReadyAt(folder, VideoPath(W))) return Failed(split);

    cause_ = TFailureCause::NoAudio;
    const bool hasAac = FileExistsAt(folder, StreamPath(W, 0, work_files::AAC));
    if (!hasAac && !FileExistsAt(folder, StreamPath(W, 0, work_files::MP3))) return Failed(split);
    cause_ = TFailureCause::None;
    const std::string kind = hasAac ? work_files::AAC : work_files::MP3;
    const int streams = CountStreams(folder, kind);
    // The stages of the streams the split found.
    TWorkPlan found = batch_.PlanOf(index_);
    found.Mp3 = !hasAac;
    found.Streams = streams;
    progress_->Replan(FileStagePlan(W, found, batch_.Settings().AudioBitrate));
    StageEnded(split);

    const bool recode = found.AudioEncodedAgain();
    encodesAhead_.Expect(recode ? streams : 0);
    if (recode) {
        lowSpace_ = false;
        Show(TStage::Decode);
        if (!CompressStreams(streams)) return false;
    }

    lowSpace_ = false;
    Show(TStage::Mux);
    const std::string frameRate = FrameRateOf(P);
    // The MP4 grows in a work file, so an earlier output neither passes the
    // checks nor receives these tracks, and a failure leaves no half-built MP4.
    const std::string mux = MuxPath(W);
    // One run: the video, then every audio stream in order.
    std::vector<std::string> tracks = {VideoPath(W)};
    for (int n = 0; n < streams; ++n) tracks.push_back(StreamPath(W, n, recode ? work_files::M4A : kind));
    const TStageId muxStage = {TStage::Mux};
    progress_->Expect(muxStage, TotalFileSizeAt(folder, tracks));
    StageBegun(muxStage);
    if (!Run(MuxCommand(frameRate, tracks, mux)) || !FileReadyAt(folder, mux)) return Failed(muxStage);
    StageEnded(muxStage);
    if (batch_.Settings().Verify && !VerifyResult(P, recode)) return false;
    // A move that fails fails the MP4 as the multiplexer's.
    stage_ = TStage::Mux;
    return !batch_.StopRequested() && PlaceResult(out);
}

bool TConvJob::VerifyResult(const std::string& P, bool audioEncoded) {
    stage_ = TStage::Verify;
    lowSpace_ = false;
    const TToolOutput output;
    const TStageId check = {TStage::Verify};
    StageBegun(check);
    TToolEnd end;
    if (!RunTool(VerifyCommand(P, MuxPath(W), audioEncoded), end, output.Descriptor())) return false;
    const TVerification verification = JudgeVerification(end, output.FirstLine());
    switch (verification.Verdict) {
        case TVerification::TVerdict::Identical: StageEnded(check); return true;
        case TVerification::TVerdict::Different:
            cause_ = TFailureCause::Differs;
            difference_ = verification.Difference;
            return false;
        case TVerification::TVerdict::Failed: break;
    }
    return Failed(check);
}

bool TConvJob::PlaceResult(const std::string& out) {
    const std::string mux = MuxPath(W);
    // One rename out of the work folder: it replaces what the name holds, a link too, never a link's target.
    if (!source_.Incomplete) return work_->MoveOut(mux, out);
    // Under a name of its own: an earlier output stays, and no later run takes it for a finished one.
    const std::string incomplete = IncompletePath(out);
    if (!work_->MoveOut(mux, incomplete)) return false;
    incompleteOutput_ = incomplete;
    cause_ = TFailureCause::Incomplete;
    return false;
}

bool TConvJob::CompressStreams(int streams) {
    std::atomic<bool> failed{false};
    RunSideBySide(streams, CpuCount(), [&](int n) {
        bool done = false;
        try {
            done = CompressStream(n, failed);
        } catch (...) {
            // Fails the stage like a failed tool.
        }
        if (!done) failed = true;
    });
    return !failed;
}

bool TConvJob::CompressStream(int n, const std::atomic<bool>& otherFailed) {
    // Whichever way this stream's work ends, its encode is no longer ahead.
    struct TEnded {
        TEncodesAhead& ahead;
        ~TEnded() { ahead.OneEnded(); }
    } ended{encodesAhead_};
    if (otherFailed) return false;
    const TStageId decode = {TStage::Decode, n};
    StageBegun(decode);
    if (!Run(DecodeCommand(W, n))) return Failed(decode);
    StageEnded(decode);
    if (otherFailed) return false;
    const TStageId encode = {TStage::Encode, n};
    StageBegun(encode);
    const int32_t bitrate = batch_.Settings().AudioBitrate;
    const TEncoderRun encoderRun;  // the encoders running at once share the CPUs
    TCommand command = EncodeCommand(bitrate, W, n);
    command.Environment = {encoderRun.Environment()};
    if (!Run(command) || !FileReadyAt(work_->Descriptor(), StreamPath(W, n, work_files::M4A))) return Failed(encode);
    StageEnded(encode);
    return true;
}

bool TConvJob::Failed(TStageId stage) {
    // A tool that fails on a full disk may remove what it wrote at once: the
    // room left now against what the stage still lacked tells.
    const TFreeSpace space = batch_.Settings().FreeSpace(outputFolder_);
    if (!batch_.StopRequested() && space.Known && space.Bytes < progress_->StillNeeded(stage)) diskFull_ = true;
    return false;
}

std::string TConvJob::FrameRateOf(const std::string& P) const {
    const std::string& rate = batch_.Settings().FrameRate;
    return rate == AUTO_FRAME_RATE ? FileFrameRate(P) : rate;
}

TFileOutcome TConvJob::Failure(const std::string& P, TStage stage, TFailureCause cause) const {
    TFileOutcome outcome = EndedAs(TFileOutcome::TEnd::Failed);
    outcome.Stage = stage;
    outcome.Cause = cause;
    switch (cause) {
        case TFailureCause::Source: outcome.Problem = source_.Problem; break;
        case TFailureCause::Folder: outcome.Details = {unwritableFolder_}; break;
        case TFailureCause::DiskFull: outcome.Details = {outputFolder_}; break;
        case TFailureCause::Incomplete:
            outcome.Details = {std::to_string(source_.WholePackets), std::to_string(source_.FrameCount)};
            break;
        case TFailureCause::Differs: outcome.Details = {difference_}; break;
        case TFailureCause::None:
        case TFailureCause::Busy:
        case TFailureCause::NoVideo:
        case TFailureCause::NoAudio: break;
    }
    outcome.Entry = "[" + P + "]\r" + FailureMessage(outcome) + "\r";
    return outcome;
}

void TConvJob::Show(TStage stage) {
    stage_ = stage;
    batch_.ShowStage(index_, stage);
}

void TConvJob::StageBegun(TStageId stage) { progress_->Begin(stage); }

void TConvJob::StageEnded(TStageId stage) {
    progress_->End(stage);
    batch_.SetFileProgress(index_, progress_->Poll());
}

bool TConvJob::Run(const TCommand& command, bool exitStatusCounts) {
    TToolEnd end;
    return RunTool(command, end) && end.Kind == TToolEnd::TKind::Exited && (end.Code == 0 || !exitStatusCounts);
}

bool TConvJob::RunTool(const TCommand& command, TToolEnd& end, int outputFd) {
    // A stage that ended while the batch is paused waits before the next one.
    if (!batch_.ToolPause().WaitUntilResumed([this] { return batch_.StopRequested(); })) return false;
    const TToolSlot slot([this] { return batch_.StopRequested(); });
    if (!slot.Held()) return false;
    batch_.TellCommand(command.Text);
    const TEvents events = batch_.OnRunThread() ? TEvents::Handle : TEvents::Leave;
    // Looked at in every wait slice: a tool that fails on a full disk removes its output at once.
    const auto watch = [this] {
        const TFreeSpace space = batch_.Settings().FreeSpace(outputFolder_);
        if (space.Known && space.Bytes < LOW_SPACE) lowSpace_ = true;
    };
    return RunAndWait(Absolute(batch_.Settings().AppDir + command.Program), command.Arguments, end,
                      TOnTerminate::EndChild, events, &batch_.CancelFlag(), watch, command.Environment,
                      work_->Descriptor(), outputFd, &batch_.ToolPause()) &&
           !batch_.StopRequested();
}

}  // namespace tovrane
