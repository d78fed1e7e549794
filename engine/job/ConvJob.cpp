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
#include "files/LockName.h"
#include "files/Paths.h"
#include "pmp.h"
#include "tools/RunAndWait.h"
#include "batch/SideBySide.h"
#include "tools/ToolOutput.h"
#include "tools/ToolSlots.h"
#include "texts/Translate.h"
#include "job/Verification.h"
#include "files/WorkFolder.h"
#include "work_files.h"

#include <QtGlobal>

namespace tovrane {
namespace {

const char* const CONTEXT = "TConvJob";
constexpr int MAX_STREAMS = quorvil::pmp::MAX_TRACKS;
// Free space below this while a stage runs makes a full disk the cause of its failure.
constexpr uint64_t LOW_SPACE = 1 << 20;

// What the work files in the private folder are named after.
const std::string W = quorvil::work_files::WORK;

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

// The entry's message for a file that cannot be converted, untranslated.
const char* SourceProblemText(TSourceProblem problem) {
    switch (problem) {
        case TSourceProblem::None: break;
        case TSourceProblem::NotLocal: return QT_TRANSLATE_NOOP("TConvJob", "不是本地文件");
        case TSourceProblem::Missing: return QT_TRANSLATE_NOOP("TConvJob", "文件不存在");
        case TSourceProblem::NotRegular: return QT_TRANSLATE_NOOP("TConvJob", "不是普通文件");
        case TSourceProblem::FolderUnreadable: return QT_TRANSLATE_NOOP("TConvJob", "无法读取文件夹");
        case TSourceProblem::Unreadable: return QT_TRANSLATE_NOOP("TConvJob", "无法读取文件");
        case TSourceProblem::NotPmp: return QT_TRANSLATE_NOOP("TConvJob", "不是 PMP 文件");
        case TSourceProblem::Unsupported:
            return QT_TRANSLATE_NOOP("TConvJob", "不支持的 PMP 文件（只支持第 1 版、H.264 视频）");
    }
    return QT_TRANSLATE_NOOP("TConvJob", "分离视频和音频数据失败...");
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
    if (source_.Problem != TSourceProblem::None) return Failure(P, TStage::Source);
    // No file system here takes that name.
    if (!NameFits(out)) return Failure(P, TStage::Mux);
    const std::string& outputDir = batch_.OutputDirOf(index_);
    // The MP4 and the work folder go here; no tool could write there.
    outputFolder_ = FolderPart(out);
    if (FolderAccess(outputFolder_) == TFolderAccess::ReadOnly) {
        unwritableFolder_ = outputFolder_;
        return Failure(P, TStage::Folder);
    }
    // Held until the work folder is gone. In an output folder nothing there
    // before is ours: the lock is made only where its name is free.
    const TFileLock lock(InputLockPath(P, outputDir),
                         outputDir.empty() ? TFileLock::TCreate::Reuse : TFileLock::TCreate::OnlyNew);
    if (lock.State() == TFileLock::TState::Busy) {
        // Another run's files: nothing of them is touched.
        batch_.TellConvertedElsewhere(P);
        return Failure(P, TStage::Busy);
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
    TStage stage = TStage::Split;
    bool converted = false;
    try {
        converted = ConvertStages(Absolute(P), out, stage);
    } catch (...) {
        // Fails this file at the stage it was in; the batch goes on.
    }
    batch_.Untrack(index_);
    work_ = nullptr;
    if (converted) return EndedAs(TFileOutcome::TEnd::Converted);
    // Stopped, not failed: an earlier output stays as it was.
    if (batch_.StopRequested()) return EndedAs(TFileOutcome::TEnd::Interrupted);
    const bool full = (diskFull_ || lowSpace_) && stage != TStage::Incomplete && stage != TStage::Differs;
    TFileOutcome outcome = Failure(P, full ? TStage::DiskFull : stage);
    if (!incompleteOutput_.empty()) {
        outcome.End = TFileOutcome::TEnd::Incomplete;
        outcome.IncompleteOutput = incompleteOutput_;
    }
    return outcome;
}

bool TConvJob::ConvertStages(const std::string& P, const std::string& out, TStage& stage) {
    const int folder = work_->Descriptor();
    stage = TStage::Split;
    Show(TStep::Split);
    // Cut inside its index or its first packet (as the check before the lock found): nothing to convert.
    if (source_.Incomplete && source_.WholePackets == 0) {
        stage = TStage::Incomplete;
        return false;
    }
    // The splitter always exits with 0: only a failed start or a signal tells.
    lowSpace_ = false;
    const TWorkPlan& announced = batch_.PlanOf(index_);
    encodesAhead_.Expect(announced.Mp3 && !batch_.Settings().KeepMp3 ? announced.Streams : 0);
    const TStageId split = {TWorkStage::Split};
    StageBegun(split);
    if (!Run(SplitCommand(P, W), false)) return false;

    stage = TStage::Video;
    if (!FileReadyAt(folder, VideoPath(W))) return Failed(split);

    stage = TStage::Audio;
    const bool hasAac = FileExistsAt(folder, StreamPath(W, 0, "aac"));
    if (!hasAac && !FileExistsAt(folder, StreamPath(W, 0, "mp3"))) return Failed(split);
    const std::string kind = hasAac ? "aac" : "mp3";
    const int streams = CountStreams(folder, kind);
    // The stages of the streams the split found.
    TWorkPlan found = batch_.PlanOf(index_);
    found.Mp3 = !hasAac;
    found.Streams = streams;
    progress_->Replan(FileStagePlan(W, found, batch_.Settings().AudioBitrate));
    StageEnded(split);

    const bool recode = !hasAac && !batch_.Settings().KeepMp3;
    encodesAhead_.Expect(recode ? streams : 0);
    if (recode) {
        stage = TStage::Compress;
        lowSpace_ = false;
        Show(TStep::Compress);
        if (!CompressStreams(streams)) return false;
    }

    stage = TStage::Mux;
    lowSpace_ = false;
    Show(TStep::Mux);
    const std::string frameRate = FrameRateOf(P);
    // The MP4 grows in a work file, so an earlier output neither passes the
    // checks nor receives these tracks, and a failure leaves no half-built MP4.
    const std::string mux = MuxPath(W);
    // One run: the video, then every audio stream in order.
    std::vector<std::string> tracks = {VideoPath(W)};
    for (int n = 0; n < streams; ++n) tracks.push_back(StreamPath(W, n, recode ? "m4a" : kind));
    const TStageId muxStage = {TWorkStage::Mux};
    progress_->Expect(muxStage, TotalFileSizeAt(folder, tracks));
    StageBegun(muxStage);
    if (!Run(MuxCommand(frameRate, tracks, mux)) || !FileReadyAt(folder, mux)) return Failed(muxStage);
    StageEnded(muxStage);
    if (batch_.Settings().Verify && !VerifyResult(P, recode, stage)) return false;
    // A move that fails fails the MP4 as the multiplexer's.
    stage = TStage::Mux;
    return !batch_.StopRequested() && PlaceResult(out, stage);
}

bool TConvJob::VerifyResult(const std::string& P, bool audioEncoded, TStage& stage) {
    stage = TStage::Verify;
    lowSpace_ = false;
    const TToolOutput output;
    const TStageId check = {TWorkStage::Verify};
    StageBegun(check);
    TToolEnd end;
    if (!RunTool(VerifyCommand(P, MuxPath(W), audioEncoded), end, output.Descriptor())) return false;
    const TVerification verification = JudgeVerification(end, output.FirstLine());
    switch (verification.Verdict) {
        case TVerification::TVerdict::Identical: StageEnded(check); return true;
        case TVerification::TVerdict::Different:
            stage = TStage::Differs;
            difference_ = verification.Difference;
            return false;
        case TVerification::TVerdict::Failed: break;
    }
    return Failed(check);
}

bool TConvJob::PlaceResult(const std::string& out, TStage& stage) {
    const std::string mux = MuxPath(W);
    // One rename out of the work folder: it replaces what the name holds, a link too, never a link's target.
    if (!source_.Incomplete) return work_->MoveOut(mux, out);
    // Under a name of its own: an earlier output stays, and no later run takes it for a finished one.
    const std::string incomplete = IncompletePath(out);
    if (!work_->MoveOut(mux, incomplete)) return false;
    incompleteOutput_ = incomplete;
    stage = TStage::Incomplete;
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
    const TStageId decode = {TWorkStage::Decode, n};
    StageBegun(decode);
    if (!Run(DecodeCommand(W, n))) return Failed(decode);
    StageEnded(decode);
    if (otherFailed) return false;
    const TStageId encode = {TWorkStage::Encode, n};
    StageBegun(encode);
    const int32_t bitrate = batch_.Settings().AudioBitrate;
    const TEncoderRun encoderRun;  // the encoders running at once share the CPUs
    TCommand command = EncodeCommand(bitrate, W, n);
    command.Environment = {encoderRun.Environment()};
    if (!Run(command) || !FileReadyAt(work_->Descriptor(), StreamPath(W, n, "m4a"))) return Failed(encode);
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

std::string TConvJob::FailureMessage(TStage stage) const {
    const char* text = QT_TRANSLATE_NOOP("TConvJob", "合成MP4失败...");
    switch (stage) {
        case TStage::Source: text = SourceProblemText(source_.Problem); break;
        case TStage::Busy: text = QT_TRANSLATE_NOOP("TConvJob", "文件正在被另一个程序转换"); break;
        case TStage::DiskFull:
            return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "磁盘空间不足：%1")), {outputFolder_});
        case TStage::Folder:
            return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "无法写入文件夹：%1")), {unwritableFolder_});
        case TStage::Split: text = QT_TRANSLATE_NOOP("TConvJob", "分离视频和音频数据失败..."); break;
        case TStage::Video: text = QT_TRANSLATE_NOOP("TConvJob", "导出视频数据失败..."); break;
        case TStage::Audio: text = QT_TRANSLATE_NOOP("TConvJob", "导出音频数据失败..."); break;
        case TStage::Compress: text = QT_TRANSLATE_NOOP("TConvJob", "压缩音频数据失败..."); break;
        case TStage::Mux: break;
        case TStage::Verify: text = QT_TRANSLATE_NOOP("TConvJob", "核对MP4失败..."); break;
        case TStage::Differs:
            return Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "MP4 与源文件不一致：")) + difference_;
        case TStage::Incomplete:
            // The whole packets converted, of frame_count.
            return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "文件不完整：只转换了 %1/%2 帧...")),
                          {std::to_string(source_.WholePackets), std::to_string(source_.FrameCount)});
    }
    return Translated(CONTEXT, text);
}

TFileOutcome TConvJob::Failure(const std::string& P, TStage stage) const {
    TFileOutcome outcome = EndedAs(TFileOutcome::TEnd::Failed);
    outcome.Stage = stage;
    outcome.Entry = "[" + P + "]\r" + FailureMessage(stage) + "\r";
    return outcome;
}

void TConvJob::Show(TStep step) { batch_.ShowStep(index_, step); }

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
