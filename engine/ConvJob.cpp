#include "ConvJob.h"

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

using namespace tovrane;

namespace {

const char* const SPLIT_TEXT = "处理：分离视频和音频数据";
const char* const COMPRESS_TEXT = "处理：压缩音频数据";
const char* const MUX_TEXT = "处理：合成MP4";
const char* const BATCH_STEP_TEXT = "处理：";

constexpr int MAX_STREAMS = quorvil::pmp::MAX_TRACKS;

// Streams 0, 1, ... of the kind that exist and are non-empty, up to the first gap.
int CountStreams(const std::string& P, const std::string& kind) {
    int count = 0;
    while (count < MAX_STREAMS && FileReady(StreamPath(P, count, kind))) ++count;
    return count;
}

}  // namespace

TConvJob::TConvJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate)
    : FileList(fileList), FrameRate(std::move(frameRate)), AudioBitrate(audioBitrate), AppDir(ProgramAppDir()) {}

void TConvJob::RunBatch() {
    const std::vector<std::string> outputs = PlanOutputs(FileList);
    for (size_t i = 0; i < FileList.size() && !Terminating(); ++i) {
        if (!ConvertEntry(i, outputs[i])) break;
    }
}

bool TConvJob::ConvertEntry(size_t i, const std::string& out) {
    const std::string& P = FileList[i];
    ProgressText = "进度：" + FileNamePart(P) + " (" + std::to_string(i + 1) + "/" + std::to_string(FileList.size()) + ")";
    StepText = BATCH_STEP_TEXT;
    try {
        ShowTexts();
    } catch (...) {
        // Texts that could not be shown do not stop the batch.
    }
    if (Terminating()) return false;
    ++FilesStarted;
    ConvertFile(P, out);
    return true;
}

void TConvJob::ConvertFile(const std::string& P) { ConvertFile(P, OutputPath(P)); }

void TConvJob::ConvertFile(const std::string& P, const std::string& out) {
    jobThread_ = std::this_thread::get_id();
    TStage stage = TStage::Split;
    // Held until the work files are gone.
    const TFileLock lock(LockPath(P));
    if (lock.State() == TFileLock::TState::Busy) {
        // Another run's files: nothing of them is touched.
        RecordFailure(P, stage);
        ConvertedElsewhere(P);
        return;
    }
    try {
        if (ConvertStages(P, out, stage)) {
            DeleteWorkFiles(P);
            return;
        }
    } catch (...) {
        // Fails this file at the stage it was in; the batch goes on.
    }
    RecordFailure(P, stage);
    DeleteWorkFiles(P);
}

bool TConvJob::ConvertStages(const std::string& P, const std::string& out, TStage& stage) {
    stage = TStage::Split;
    // Nothing an earlier run left can pass a check of this one.
    DeleteWorkFiles(P);
    Show(SPLIT_TEXT);
    // The splitter always exits with 0: only a failed start or a signal tells.
    if (!Run(SplitCommand(P), false)) return false;

    stage = TStage::Video;
    if (!FileReady(VideoPath(P))) return false;

    stage = TStage::Audio;
    const bool hasAac = FileExists(StreamPath(P, 0, "aac"));
    if (!hasAac && !FileExists(StreamPath(P, 0, "mp3"))) return false;
    const std::string kind = hasAac ? "aac" : "mp3";
    const int streams = CountStreams(P, kind);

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
    return MoveFile(mux, out);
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
    // Stream n decoded.
    if (otherFailed || !Run(EncodeCommand(AudioBitrate, P, n))) return false;
    // Stream n encoded.
    return FileReady(StreamPath(P, n, "m4a"));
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

const char* TConvJob::FailureMessage(TStage stage) {
    switch (stage) {
        case TStage::Split: return "分离视频和音频数据失败...";
        case TStage::Video: return "导出视频数据失败...";
        case TStage::Audio: return "导出音频数据失败...";
        case TStage::Compress: return "压缩音频数据失败...";
        case TStage::Mux: break;
    }
    return "合成MP4失败...";
}

void TConvJob::Show(const char* stepText) {
    StepText = stepText;
    ShowTexts();
}

bool TConvJob::StopRequested() const { return Terminating(); }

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
    if (!RunAndWait(AppDir + command.Program, command.Arguments, end, ToolsOnTerminate, events) || StopRequested())
        return false;
    return end.Kind == TToolEnd::TKind::Exited && (end.Code == 0 || !exitStatusCounts);
}

void TConvJob::RecordFailure(const std::string& P, TStage stage) {
    ++ErrorCount;
    ErrorLog += "[" + P + "]\r" + FailureMessage(stage) + "\r";
}
