/*
 * Converts each file of FileList in turn: RunBatch sets the progress text with the file's place in
 * the batch, shows it, then hands the file to ConvertFile. ConvertFile runs ConvertStages, which
 * updates the stage it has reached through a reference, so that a failed check or an exception
 * records that stage's message in ErrorLog. The stages split the file, check the video, pick AAC
 * or MP3 streams, re-encode MP3 streams to m4a, and then mux the video and each audio stream into
 * a work file that is renamed to the output. Work files are removed whether the file succeeds or
 * fails.
 */
#include "ConvJob.h"

#include "Commands.h"
#include "FileTests.h"
#include "Paths.h"
#include "RunAndWait.h"
#include "Terminate.h"
#include "ToolCheck.h"

using namespace tovrane;

namespace {

const char* const SPLIT_TEXT = "处理：分离视频和音频数据";
const char* const COMPRESS_TEXT = "处理：压缩音频数据";
const char* const MUX_TEXT = "处理：合成MP4";
const char* const BATCH_STEP_TEXT = "处理：";

// Bounds both stream counting and the clean-up in DeleteWorkFiles, so only stream slots 0 to 9 are
// ever used or removed.
constexpr int MAX_STREAMS = 10;

bool Ready(const std::string& path) { return FileExists(path) && FileNonEmpty(path); }

// Streams 0, 1, ... of the kind that exist and are non-empty, up to the first gap.
int CountStreams(const std::string& P, const std::string& kind) {
    // Example: streams 0 and 1 ready and 2 missing gives 2, even if stream 3 exists.
    int count = 0;
    while (count < MAX_STREAMS && Ready(StreamPath(P, count, kind))) ++count;
    return count;
}

}  // namespace

TConvJob::TConvJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate)
    : FileList(fileList), FrameRate(std::move(frameRate)), AudioBitrate(audioBitrate), AppDir(ProgramAppDir()) {}

void TConvJob::RunBatch() {
    const size_t count = FileList.size();
    for (size_t i = 0; i < count && !Terminating(); ++i) {
        const std::string& P = FileList[i];
        // Example: the third of five files ends in " (3/5)".
        ProgressText = "进度：" + FileNamePart(P) + " (" + std::to_string(i + 1) + "/" +
                       std::to_string(FileList.size()) + ")";
        StepText = BATCH_STEP_TEXT;
        try {
            ShowTexts();
        } catch (...) {
            // Texts that could not be shown do not stop the batch.
        }
        // ShowTexts may return after termination has begun; the check there means such a file is
        // neither counted nor started.
        if (Terminating()) break;
        ++FilesStarted;
        ConvertFile(P);
    }
}

void TConvJob::ConvertFile(const std::string& P) {
    // Set before the try, so that an exception still reports the last stage ConvertStages reached.
    TStage stage = TStage::Split;
    try {
        if (ConvertStages(P, stage)) {
            DeleteWorkFiles(P);
            return;
        }
    } catch (...) {
        // Fails this file at the stage it was in; the batch goes on.
    }
    RecordFailure(P, stage);
}

bool TConvJob::ConvertStages(const std::string& P, TStage& stage) {
    stage = TStage::Split;
    Show(SPLIT_TEXT);
    // RunAndWait reports only whether the tool started, not how it exited, so each stage is judged
    // by the files checked after it.
    if (!Run(SplitCommand(P))) return false;

    stage = TStage::Video;
    if (!Ready(VideoPath(P))) return false;

    stage = TStage::Audio;
    // An AAC stream 0 takes precedence over MP3. AAC streams are muxed as they are, while MP3
    // streams are decoded and re-encoded at AudioBitrate.
    const bool hasAac = FileExists(StreamPath(P, 0, "aac"));
    if (!hasAac && !FileExists(StreamPath(P, 0, "mp3"))) return false;
    const std::string kind = hasAac ? "aac" : "mp3";
    const int streams = CountStreams(P, kind);

    if (!hasAac) {
        stage = TStage::Compress;
        Show(COMPRESS_TEXT);
        for (int n = 0; n < streams; ++n) {
            if (!Run(DecodeCommand(P, n))) return false;
            if (!Run(EncodeCommand(AudioBitrate, P, n))) return false;
            if (!Ready(StreamPath(P, n, "m4a"))) return false;
        }
    }

    stage = TStage::Mux;
    Show(MUX_TEXT);
    // The MP4 grows in a work file, so an earlier output neither passes the
    // checks nor receives these tracks, and a failure leaves no half-built MP4.
    const std::string mux = MuxPath(P);
    RemoveFile(mux);
    if (!Run(MuxCommand(FrameRate, VideoPath(P), mux)) || !Ready(mux)) return false;
    const std::string audioKind = hasAac ? "aac" : "m4a";
    for (int n = 0; n < streams; ++n) {
        // Each audio track is added to the same work file, and that file is checked again after
        // each addition.
        if (!Run(MuxCommand(FrameRate, StreamPath(P, n, audioKind), mux)) || !Ready(mux)) return false;
    }
    // A failed rename fails the file at the Mux stage.
    return MoveFile(mux, OutputPath(P));
}

void TConvJob::DeleteWorkFiles(const std::string& P) {
    RemoveFile(VideoPath(P));
    // Tries every extension in every slot, whether or not the file exists; RemoveFile ignores
    // missing names.
    for (int n = 0; n < MAX_STREAMS; ++n) {
        for (const char* extension : {"mp3", "aac", "m4a", "wav"}) RemoveFile(StreamPath(P, n, extension));
    }
    RemoveFile(MuxPath(P));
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

bool TConvJob::Run(const TCommand& command) {
    if (Terminating()) return false;
    CommandStarted(command.Text);
    const bool started = RunAndWait(AppDir + command.Program, command.Arguments);
    // Termination during the wait counts as a failure, although the tool is left running.
    return started && !Terminating();
}

void TConvJob::RecordFailure(const std::string& P, TStage stage) {
    ++ErrorCount;
    // Each entry is the bracketed path and then the message, each ended by a carriage return.
    ErrorLog += "[" + P + "]\r" + FailureMessage(stage) + "\r";
    DeleteWorkFiles(P);
}
