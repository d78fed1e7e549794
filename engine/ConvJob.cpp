#include "ConvJob.h"

#include <algorithm>

#include "Batch.h"
#include "Commands.h"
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

// Streams 0, 1, ... of the kind that exist and are non-empty, up to the first gap.
int CountStreams(const std::string& P, const std::string& kind) {
    int count = 0;
    while (count < MAX_STREAMS && FileReady(StreamPath(P, count, kind))) ++count;
    return count;
}

}  // namespace

TConvJob::TConvJob(TBatch& batch, size_t index) : batch_(batch), index_(index) {}

TFileOutcome TConvJob::Convert(const std::string& P, const std::string& out) {
    try {
        return ConvertHeld(P, out);
    } catch (...) {
        // Not even the lock or the work name could be had.
        return batch_.StopRequested() ? TFileOutcome{.End = TFileOutcome::TEnd::Interrupted} : Failure(P, TStage::Split);
    }
}

TFileOutcome TConvJob::ConvertHeld(const std::string& P, const std::string& out) {
    // No file system here takes that name.
    if (!NameFits(out)) return Failure(P, TStage::Mux);
    const std::string workBase = WorkBase(P);
    // Held until the work files are gone.
    const TFileLock lock(LockPath(workBase));
    if (lock.State() == TFileLock::TState::Busy) {
        // Another run's files: nothing of them is touched.
        batch_.TellConvertedElsewhere(P);
        return Failure(P, TStage::Split);
    }
    // The tools name their outputs after the name they are given.
    const TWorkLink work(P, workBase);
    TStage stage = TStage::Split;
    bool converted = false;
    try {
        converted = ConvertStages(work.Name(), out, stage);
    } catch (...) {
        // Fails this file at the stage it was in; the batch goes on.
    }
    DeleteWorkFiles(work.Name());
    if (converted) return {.End = TFileOutcome::TEnd::Converted};
    // Stopped, not failed: an earlier output stays as it was.
    if (batch_.StopRequested()) return {.End = TFileOutcome::TEnd::Interrupted};
    TFileOutcome outcome = Failure(P, stage);
    if (!incompleteOutput_.empty()) {
        outcome.End = TFileOutcome::TEnd::Incomplete;
        outcome.IncompleteOutput = incompleteOutput_;
    }
    return outcome;
}

bool TConvJob::ConvertStages(const std::string& P, const std::string& out, TStage& stage) {
    stage = TStage::Split;
    PlanStages(1);
    // Nothing an earlier run left can pass a check of this one.
    DeleteWorkFiles(P);
    Show(TStep::Split);
    source_ = CheckSource(P);
    // Cut inside its index or its first packet: nothing to convert.
    if (source_.Incomplete && source_.WholePackets == 0) {
        stage = TStage::Incomplete;
        return false;
    }
    // The splitter always exits with 0: only a failed start or a signal tells.
    if (!Run(SplitCommand(P), false)) return false;

    stage = TStage::Video;
    if (!FileReady(VideoPath(P))) return false;

    stage = TStage::Audio;
    const bool hasAac = FileExists(StreamPath(P, 0, "aac"));
    if (!hasAac && !FileExists(StreamPath(P, 0, "mp3"))) return false;
    const std::string kind = hasAac ? "aac" : "mp3";
    const int streams = CountStreams(P, kind);
    // The split, a decode and an encode for each MP3 stream, the multiplexer run.
    PlanStages(1 + (hasAac ? 0 : 2 * streams) + 1);
    StageDone();

    if (!hasAac) {
        stage = TStage::Compress;
        Show(TStep::Compress);
        if (!CompressStreams(P, streams)) return false;
    }

    stage = TStage::Mux;
    Show(TStep::Mux);
    const std::string frameRate = FrameRateOf(P);
    // The MP4 grows in a work file, so an earlier output neither passes the
    // checks nor receives these tracks, and a failure leaves no half-built MP4.
    const std::string mux = MuxPath(P);
    // One run: the video, then every audio stream in order.
    std::vector<std::string> tracks = {VideoPath(P)};
    for (int n = 0; n < streams; ++n) tracks.push_back(StreamPath(P, n, hasAac ? "aac" : "m4a"));
    if (!Run(MuxCommand(frameRate, tracks, mux)) || !FileReady(mux)) return false;
    StageDone();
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
    if (!Run(DecodeCommand(P, n))) return false;
    StageDone();
    const int32_t bitrate = batch_.Settings().AudioBitrate;
    if (otherFailed || !Run(EncodeCommand(bitrate, P, n)) || !FileReady(StreamPath(P, n, "m4a"))) return false;
    StageDone();
    return true;
}

std::string TConvJob::FrameRateOf(const std::string& P) const {
    const std::string& rate = batch_.Settings().FrameRate;
    return rate == AUTO_FRAME_RATE ? FileFrameRate(P) : rate;
}

void TConvJob::DeleteWorkFiles(const std::string& P) {
    RemoveFile(VideoPath(P));
    for (int n = 0; n < MAX_STREAMS; ++n) {
        for (const char* extension : {"mp3", "aac", "m4a", "wav"}) RemoveFile(StreamPath(P, n, extension));
        RemoveFile(PartPath(StreamPath(P, n, "m4a")));
    }
    RemoveFile(MuxPath(P));
    RemoveFile(PartPath(MuxPath(P)));
}

std::string TConvJob::FailureMessage(TStage stage) const {
    const char* text = QT_TRANSLATE_NOOP("TConvJob", "合成MP4失败...");
    switch (stage) {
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
    return {.End = TFileOutcome::TEnd::Failed, .Stage = stage, .Entry = "[" + P + "]\r" + FailureMessage(stage) + "\r"};
}

void TConvJob::Show(TStep step) { batch_.ShowStep(index_, step); }

void TConvJob::PlanStages(int stages) {
    stagesPlanned_ = std::max(stages, 1);
    stagesDone_ = 0;
}

void TConvJob::StageDone() {
    const int done = std::min(++stagesDone_, stagesPlanned_.load());
    batch_.SetFileProgress(index_, static_cast<double>(done) / stagesPlanned_);
}

bool TConvJob::Run(const TCommand& command, bool exitStatusCounts) {
    if (batch_.StopRequested()) return false;
    const TToolSlot slot([this] { return batch_.StopRequested(); });
    if (!slot.Held()) return false;
    batch_.TellCommand(command.Text);
    const TEvents events = batch_.OnRunThread() ? TEvents::Handle : TEvents::Leave;
    TToolEnd end;
    if (!RunAndWait(batch_.Settings().AppDir + command.Program, command.Arguments, end, TOnTerminate::EndChild,
                    events, &batch_.CancelFlag()) ||
        batch_.StopRequested())
        return false;
    return end.Kind == TToolEnd::TKind::Exited && (end.Code == 0 || !exitStatusCounts);
}

}  // namespace tovrane
