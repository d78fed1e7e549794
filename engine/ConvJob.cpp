#include "ConvJob.h"

#include <algorithm>

#include "Batch.h"
#include "Commands.h"
#include "EncoderThreads.h"
#include "FileLock.h"
#include "FileTests.h"
#include "HeaderRate.h"
#include "Paths.h"
#include "pmp.h"
#include "RunAndWait.h"
#include "SideBySide.h"
#include "ToolSlots.h"
#include "Translate.h"
#include "WorkName.h"

#include <QtGlobal>

namespace tovrane {
namespace {

const char* const CONTEXT = "TConvJob";
constexpr int MAX_STREAMS = quorvil::pmp::MAX_TRACKS;
// Free space below this while a stage runs makes a full disk the cause of its failure.
constexpr uint64_t LOW_SPACE = 1 << 20;

// Streams 0, 1, ... of the kind that exist and are non-empty, up to the first gap.
int CountStreams(const std::string& P, const std::string& kind) {
    int count = 0;
    while (count < MAX_STREAMS && FileReady(StreamPath(P, count, kind))) ++count;
    return count;
}

bool NamesFree(const std::vector<std::string>& paths) {
    return std::all_of(paths.begin(), paths.end(), [](const std::string& path) { return NameFree(path); });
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
    const TWorkPlace place = outputDir.empty() ? TWorkPlace::BesideInput : TWorkPlace::OutputFolder;
    const std::string workBase = WorkBase(P, outputDir);
    workFolder_ = FolderPart(workBase);
    // The work files and the MP4 share this folder; no tool could write there.
    if (FolderAccess(FolderPart(workBase)) == TFolderAccess::ReadOnly) {
        unwritableFolder_ = FolderPart(workBase);
        return Failure(P, TStage::Folder);
    }
    // Held until the work files are gone. In an output folder nothing there
    // before is ours: the lock and every work name are made only where free.
    const TFileLock lock(LockPath(workBase), place == TWorkPlace::OutputFolder ? TFileLock::TCreate::OnlyNew
                                                                               : TFileLock::TCreate::Reuse);
    if (lock.State() == TFileLock::TState::Busy) {
        // Another run's files: nothing of them is touched.
        batch_.TellConvertedElsewhere(P);
        return Failure(P, TStage::Busy);
    }
    if (place == TWorkPlace::OutputFolder &&
        (lock.State() != TFileLock::TState::Held || !NamesFree(WorkFilePaths(workBase))))
        return Failure(P, TStage::Split);
    // The tools name their outputs after the name they are given.
    const TWorkLink work(P, workBase, place, [this] { return batch_.StopRequested(); });
    if (work.Name().empty())
        return batch_.StopRequested() ? EndedAs(TFileOutcome::TEnd::Interrupted) : Failure(P, TStage::Split);
    progress_.emplace(FileStagePlan(work.Name(), batch_.PlanOf(index_), batch_.Settings().AudioBitrate));
    batch_.Track(index_, *progress_);
    TStage stage = TStage::Split;
    bool converted = false;
    try {
        converted = ConvertStages(work.Name(), out, stage);
    } catch (...) {
        // Fails this file at the stage it was in; the batch goes on.
    }
    batch_.Untrack(index_);
    DeleteWorkFiles(work.Name());
    if (converted) return EndedAs(TFileOutcome::TEnd::Converted);
    // Stopped, not failed: an earlier output stays as it was.
    if (batch_.StopRequested()) return EndedAs(TFileOutcome::TEnd::Interrupted);
    // A tool that fails on a full disk removes what it wrote: only the look while it ran tells.
    TFileOutcome outcome = Failure(P, lowSpace_ && stage != TStage::Incomplete ? TStage::DiskFull : stage);
    if (!incompleteOutput_.empty()) {
        outcome.End = TFileOutcome::TEnd::Incomplete;
        outcome.IncompleteOutput = incompleteOutput_;
    }
    return outcome;
}

bool TConvJob::ConvertStages(const std::string& P, const std::string& out, TStage& stage) {
    stage = TStage::Split;
    // Nothing an earlier run left can pass a check of this one.
    DeleteWorkFiles(P);
    Show(TStep::Split);
    // Cut inside its index or its first packet (as the check before the lock found): nothing to convert.
    if (source_.Incomplete && source_.WholePackets == 0) {
        stage = TStage::Incomplete;
        return false;
    }
    // The splitter always exits with 0: only a failed start or a signal tells.
    lowSpace_ = false;
    StageBegun({TWorkStage::Split});
    if (!Run(SplitCommand(P), false)) return false;

    stage = TStage::Video;
    if (!FileReady(VideoPath(P))) return false;

    stage = TStage::Audio;
    const bool hasAac = FileExists(StreamPath(P, 0, "aac"));
    if (!hasAac && !FileExists(StreamPath(P, 0, "mp3"))) return false;
    const std::string kind = hasAac ? "aac" : "mp3";
    const int streams = CountStreams(P, kind);
    // The stages of the streams the split found.
    TWorkPlan found = batch_.PlanOf(index_);
    found.Mp3 = !hasAac;
    found.Streams = streams;
    progress_->Replan(FileStagePlan(P, found, batch_.Settings().AudioBitrate));
    StageEnded({TWorkStage::Split});

    const bool recode = !hasAac && !batch_.Settings().KeepMp3;
    if (recode) {
        stage = TStage::Compress;
        lowSpace_ = false;
        Show(TStep::Compress);
        if (!CompressStreams(P, streams)) return false;
    }

    stage = TStage::Mux;
    lowSpace_ = false;
    Show(TStep::Mux);
    const std::string frameRate = FrameRateOf(P);
    // The MP4 grows in a work file, so an earlier output neither passes the
    // checks nor receives these tracks, and a failure leaves no half-built MP4.
    const std::string mux = MuxPath(P);
    // One run: the video, then every audio stream in order.
    std::vector<std::string> tracks = {VideoPath(P)};
    for (int n = 0; n < streams; ++n) tracks.push_back(StreamPath(P, n, recode ? "m4a" : kind));
    progress_->Expect({TWorkStage::Mux}, TotalFileSize(tracks));
    StageBegun({TWorkStage::Mux});
    if (!Run(MuxCommand(frameRate, tracks, mux)) || !FileReady(mux)) return false;
    StageEnded({TWorkStage::Mux});
    return !batch_.StopRequested() && PlaceResult(mux, out, stage);
}

bool TConvJob::PlaceResult(const std::string& mux, const std::string& out, TStage& stage) {
    if (!source_.Incomplete) return MoveFile(mux, out);
    // Under a name of its own: an earlier output stays, and no later run takes it for a finished one.
    const std::string incomplete = IncompletePath(out);
    if (!MoveFile(mux, incomplete)) return false;
    incompleteOutput_ = incomplete;
    stage = TStage::Incomplete;
    return false;
}

bool TConvJob::CompressStreams(const std::string& P, int streams) {
    std::atomic<bool> failed{false};
    RunSideBySide(streams, CpuCount(), [&](int n) {
        bool done = false;
        try {
            done = CompressStream(P, n, failed);
        } catch (...) {
            // Fails the stage like a failed tool.
        }
        if (!done) failed = true;
    });
    return !failed;
}

bool TConvJob::CompressStream(const std::string& P, int n, const std::atomic<bool>& otherFailed) {
    // Whatever the clearing left there (a FIFO, a folder) the decoder would write into or hang on.
    if (otherFailed || !NameFree(StreamPath(P, n, "wav"))) return false;
    StageBegun({TWorkStage::Decode, n});
    if (!Run(DecodeCommand(P, n))) return false;
    StageEnded({TWorkStage::Decode, n});
    if (otherFailed) return false;
    StageBegun({TWorkStage::Encode, n});
    const int32_t bitrate = batch_.Settings().AudioBitrate;
    const TEncoderRun encoderRun;  // the encoders running at once share the CPUs
    TCommand encode = EncodeCommand(bitrate, P, n);
    encode.Environment = {encoderRun.Environment()};
    if (!Run(encode) || !FileReady(StreamPath(P, n, "m4a"))) return false;
    StageEnded({TWorkStage::Encode, n});
    return true;
}

std::string TConvJob::FrameRateOf(const std::string& P) const {
    const std::string& rate = batch_.Settings().FrameRate;
    return rate == AUTO_FRAME_RATE ? FileFrameRate(P) : rate;
}

void TConvJob::DeleteWorkFiles(const std::string& P) {
    for (const std::string& path : WorkFilePaths(P)) RemoveFile(path);
}

std::string TConvJob::FailureMessage(TStage stage) const {
    const char* text = QT_TRANSLATE_NOOP("TConvJob", "合成MP4失败...");
    switch (stage) {
        case TStage::Source: text = SourceProblemText(source_.Problem); break;
        case TStage::Busy: text = QT_TRANSLATE_NOOP("TConvJob", "文件正在被另一个程序转换"); break;
        case TStage::DiskFull:
            return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "磁盘空间不足：%1")), {workFolder_});
        case TStage::Folder:
            return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "无法写入文件夹：%1")), {unwritableFolder_});
        case TStage::Split: text = QT_TRANSLATE_NOOP("TConvJob", "分离视频和音频数据失败..."); break;
        case TStage::Video: text = QT_TRANSLATE_NOOP("TConvJob", "导出视频数据失败..."); break;
        case TStage::Audio: text = QT_TRANSLATE_NOOP("TConvJob", "导出音频数据失败..."); break;
        case TStage::Compress: text = QT_TRANSLATE_NOOP("TConvJob", "压缩音频数据失败..."); break;
        case TStage::Mux: break;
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
    if (batch_.StopRequested()) return false;
    const TToolSlot slot([this] { return batch_.StopRequested(); });
    if (!slot.Held()) return false;
    batch_.TellCommand(command.Text);
    const TEvents events = batch_.OnRunThread() ? TEvents::Handle : TEvents::Leave;
    TToolEnd end;
    // Looked at in every wait slice: a tool that fails on a full disk removes its output at once.
    const auto watchSpace = [this] {
        const TFreeSpace space = batch_.Settings().FreeSpace(workFolder_);
        if (space.Known && space.Bytes < LOW_SPACE) lowSpace_ = true;
    };
    if (!RunAndWait(batch_.Settings().AppDir + command.Program, command.Arguments, end, TOnTerminate::EndChild,
                    events, &batch_.CancelFlag(), watchSpace, command.Environment) ||
        batch_.StopRequested())
        return false;
    return end.Kind == TToolEnd::TKind::Exited && (end.Code == 0 || !exitStatusCounts);
}

}  // namespace tovrane
