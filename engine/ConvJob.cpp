#include "ConvJob.h"

#include <algorithm>

#include "Commands.h"
#include "FileLock.h"
#include "FileTests.h"
#include "HeaderRate.h"
#include "Paths.h"
#include "pmp.h"
#include "RunAndWait.h"
#include "SideBySide.h"
#include "Terminate.h"
#include "ToolCheck.h"
#include "ToolSlots.h"
#include "Translate.h"
#include "WorkName.h"

#include <QtGlobal>

using namespace tovrane;

namespace {

// Translated where they are shown, in the context "TConvJob".
const char* const CONTEXT = "TConvJob";
const char* const PROGRESS_TEXT = QT_TRANSLATE_NOOP("TConvJob", "进度：%1 (%2/%3)");
const char* const SPLIT_TEXT = QT_TRANSLATE_NOOP("TConvJob", "处理：分离视频和音频数据");
const char* const COMPRESS_TEXT = QT_TRANSLATE_NOOP("TConvJob", "处理：压缩音频数据");
const char* const MUX_TEXT = QT_TRANSLATE_NOOP("TConvJob", "处理：合成MP4");
const char* const BATCH_STEP_TEXT = QT_TRANSLATE_NOOP("TConvJob", "处理：");

constexpr int MAX_STREAMS = quorvil::pmp::MAX_TRACKS;

// Streams 0, 1, ... of the kind that exist and are non-empty, up to the first gap.
int CountStreams(const std::string& P, const std::string& kind) {
    int count = 0;
    while (count < MAX_STREAMS && FileReady(StreamPath(P, count, kind))) ++count;
    return count;
}

}  // namespace

TConvJob::TConvJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate)
    : FileList(fileList),
      FrameRate(std::move(frameRate)),
      AudioBitrate(audioBitrate),
      AppDir(ProgramAppDir()),
      Progress(std::make_shared<TBatchProgress>(fileList.size())) {}

void TConvJob::RunBatch() {
    const std::vector<std::string> outputs = PlanOutputs(FileList);
    for (size_t i = 0; i < FileList.size() && !StopRequested(); ++i) {
        if (!ConvertEntry(i, outputs[i])) break;
    }
}

bool TConvJob::ConvertEntry(size_t i, const std::string& out) {
    const std::string& P = FileList[i];
    ProgressText = Filled(Translated(CONTEXT, PROGRESS_TEXT),
                          {FileNamePart(P), std::to_string(i + 1), std::to_string(FileList.size())});
    StepText = Translated(CONTEXT, BATCH_STEP_TEXT);
    try {
        ShowTexts();
    } catch (...) {
        // Texts that could not be shown do not stop the batch.
    }
    if (StopRequested()) return false;
    ++FilesStarted;
    CurrentEntry = i;
    ConvertFile(P, out);
    if (!Cancelled) SetFileProgress(1.0);
    return true;
}

void TConvJob::Cancel() { Cancelled = true; }

bool TConvJob::WasCancelled() const { return Cancelled; }


void TConvJob::ConvertFile(const std::string& P) { ConvertFile(P, OutputPath(P)); }

void TConvJob::ConvertFile(const std::string& P, const std::string& out) {
    jobThread_ = std::this_thread::get_id();
    TStage stage = TStage::Split;
    if (!NameFits(out)) {
        // No file system here takes that name.
        RecordFailure(P, TStage::Mux);
        return;
    }
    const std::string workBase = WorkBase(P);
    // Held until the work files are gone.
    const TFileLock lock(LockPath(workBase));
    if (lock.State() == TFileLock::TState::Busy) {
        // Another run's files: nothing of them is touched.
        RecordFailure(P, stage);
        ConvertedElsewhere(P);
        return;
    }
    // The tools name their outputs after the name they are given.
    const TWorkLink work(P, workBase);
    try {
        if (ConvertStages(work.Name(), out, stage)) {
            DeleteWorkFiles(work.Name());
            return;
        }
    } catch (...) {
        // Fails this file at the stage it was in; the batch goes on.
    }
    if (Cancelled) {
        // Stopped, not failed: no entry, and an earlier output stays as it was.
        ++FilesInterrupted;
    } else {
        RecordFailure(P, stage);
    }
    DeleteWorkFiles(work.Name());
}

bool TConvJob::ConvertStages(const std::string& P, const std::string& out, TStage& stage) {
    stage = TStage::Split;
    PlanStages(1);
    // Nothing an earlier run left can pass a check of this one.
    DeleteWorkFiles(P);
    Show(SPLIT_TEXT);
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
        Show(COMPRESS_TEXT);
        if (!CompressStreams(P, streams)) return false;
    }

    stage = TStage::Mux;
    Show(MUX_TEXT);
    const std::string frameRate = FrameRateOf(P);
    // The MP4 grows in a work file, so an earlier output neither passes the
    // checks nor receives these tracks, and a failure leaves no half-built MP4.
    const std::string mux = MuxPath(P);
    // One run: the video, then every audio stream in order.
    std::vector<std::string> tracks = {VideoPath(P)};
    for (int n = 0; n < streams; ++n) tracks.push_back(StreamPath(P, n, hasAac ? "aac" : "m4a"));
    if (!Run(MuxCommand(frameRate, tracks, mux)) || !FileReady(mux)) return false;
    StageDone();
    return !StopRequested() && PlaceResult(mux, out, stage);
}

bool TConvJob::PlaceResult(const std::string& mux, const std::string& out, TStage& stage) {
    if (!source_.Incomplete) return MoveFile(mux, out);
    // Under a name of its own: an earlier output stays, and no later run takes it for a finished one.
    if (!MoveFile(mux, IncompletePath(out))) return false;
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
    if (otherFailed || !Run(EncodeCommand(AudioBitrate, P, n)) || !FileReady(StreamPath(P, n, "m4a"))) return false;
    StageDone();
    return true;
}

std::string TConvJob::FrameRateOf(const std::string& P) const {
    return FrameRate == AUTO_FRAME_RATE ? FileFrameRate(P) : FrameRate;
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

void TConvJob::Show(const char* stepText) {
    StepText = Translated(CONTEXT, stepText);
    ShowTexts();
}

void TConvJob::PlanStages(int stages) {
    StagesPlanned = std::max(stages, 1);
    StagesDone = 0;
}

void TConvJob::StageDone() {
    const int done = std::min(++StagesDone, StagesPlanned.load());
    SetFileProgress(static_cast<double>(done) / StagesPlanned);
}

void TConvJob::SetFileProgress(double fraction) {
    Progress->SetFile(CurrentEntry, fraction);
    try {
        ProgressChanged();
    } catch (...) {
        // Progress that could not be shown does not stop the file.
    }
}

bool TConvJob::StopRequested() const { return Cancelled || Terminating(); }

bool TConvJob::Run(const TCommand& command, bool exitStatusCounts) {
    if (StopRequested()) return false;
    const TToolSlot slot([this] { return StopRequested(); });
    if (!slot.Held()) return false;
    {
        const std::lock_guard lock(commandStartedLock_);
        CommandStarted(command.Text);
    }
    const TEvents events = std::this_thread::get_id() == jobThread_ ? TEvents::Handle : TEvents::Leave;
    TToolEnd end;
    if (!RunAndWait(AppDir + command.Program, command.Arguments, end, ToolsOnTerminate, events, &Cancelled) ||
        StopRequested())
        return false;
    return end.Kind == TToolEnd::TKind::Exited && (end.Code == 0 || !exitStatusCounts);
}

void TConvJob::RecordFailure(const std::string& P, TStage stage) {
    ++ErrorCount;
    ErrorLog += "[" + P + "]\r" + FailureMessage(stage) + "\r";
}
