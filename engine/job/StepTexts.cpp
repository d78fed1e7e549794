/*
 * Maps a file's stage, source problem and failure cause to its progress, step and failure texts.
 * Each text is kept untranslated as a "TConvJob" QT_TRANSLATE_NOOP entry and is translated only
 * when a text is built. FailureText picks a text by cause and falls back to the stage's own
 * failure. Filled puts an outcome's Details into the %1 and %2 places, and FailureDetailText gives
 * only the part of a message that belongs to one file.
 */
#include "job/StepTexts.h"

#include "batch/Batch.h"
#include "files/Paths.h"
#include "texts/Translate.h"

#include <QtGlobal>

#include <optional>

namespace tovrane {
namespace {

// The same name the QT_TRANSLATE_NOOP entries below are marked with, so each text is looked up
// under the context it was collected in.
const char* const CONTEXT = "TConvJob";

struct TStageTexts {
    const char* Step;     // without "处理："
    const char* Failure;  // the entry's message when the stage fails
};

// Each stage's texts, untranslated; the checker's shows the multiplexer's step still.
constexpr TStageTexts SPLIT_TEXTS = {QT_TRANSLATE_NOOP("TConvJob", "分离视频和音频数据"),
                                     QT_TRANSLATE_NOOP("TConvJob", "分离视频和音频数据失败...")};
constexpr TStageTexts COMPRESS_TEXTS = {QT_TRANSLATE_NOOP("TConvJob", "压缩音频数据"),
                                        QT_TRANSLATE_NOOP("TConvJob", "压缩音频数据失败...")};
constexpr TStageTexts MUX_TEXTS = {QT_TRANSLATE_NOOP("TConvJob", "合成MP4"),
                                   QT_TRANSLATE_NOOP("TConvJob", "合成MP4失败...")};
constexpr TStageTexts VERIFY_TEXTS = {MUX_TEXTS.Step, QT_TRANSLATE_NOOP("TConvJob", "核对MP4失败...")};

// Decode and Encode share one pair because both belong to compressing the audio. Split breaks out
// to the return below, which also answers a value outside the enum.
const TStageTexts& TextsOf(TStage stage) {
    switch (stage) {
        case TStage::Split: break;
        case TStage::Decode:
        case TStage::Encode: return COMPRESS_TEXTS;
        case TStage::Mux: return MUX_TEXTS;
        case TStage::Verify: return VERIFY_TEXTS;
    }
    return SPLIT_TEXTS;
}

// The message of a file that cannot be converted, untranslated.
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
    // Reached for None and for any value outside the enum: the split's failure text.
    return SPLIT_TEXTS.Failure;
}

struct TCauseTexts {
    const char* Message;  // with the outcome's Details as %1, %2; Differs: the difference follows
    const char* Kind;     // the same without them
};

// A cause without details of its own: one text for both.
constexpr TCauseTexts Plain(const char* text) { return {text, text}; }

// The texts of a cause, untranslated; none for None and Source.
std::optional<TCauseTexts> CauseTexts(TFailureCause cause) {
    switch (cause) {
        case TFailureCause::None:
        // None and Source get no texts of their own. FailureText then uses the stage's failure for
        // None and the source problem's text for Source.
        case TFailureCause::Source: break;
        case TFailureCause::Folder:
            return TCauseTexts{QT_TRANSLATE_NOOP("TConvJob", "无法写入文件夹：%1"),
                               QT_TRANSLATE_NOOP("TConvJob", "无法写入文件夹")};
        case TFailureCause::Busy: return Plain(QT_TRANSLATE_NOOP("TConvJob", "文件正在被另一个程序转换"));
        case TFailureCause::NoVideo: return Plain(QT_TRANSLATE_NOOP("TConvJob", "导出视频数据失败..."));
        case TFailureCause::NoAudio: return Plain(QT_TRANSLATE_NOOP("TConvJob", "导出音频数据失败..."));
        case TFailureCause::DiskFull:
            return TCauseTexts{QT_TRANSLATE_NOOP("TConvJob", "磁盘空间不足：%1"),
                               QT_TRANSLATE_NOOP("TConvJob", "磁盘空间不足")};
        case TFailureCause::Incomplete:
            // The whole packets converted, of frame_count.
            return TCauseTexts{QT_TRANSLATE_NOOP("TConvJob", "文件不完整：只转换了 %1/%2 帧..."),
                               QT_TRANSLATE_NOOP("TConvJob", "文件不完整")};
        case TFailureCause::Differs:
            return TCauseTexts{QT_TRANSLATE_NOOP("TConvJob", "MP4 与源文件不一致："),
                               QT_TRANSLATE_NOOP("TConvJob", "MP4 与源文件不一致")};
    }
    return std::nullopt;
}

// The message or the kind of the outcome's failure, untranslated, without details.
const char* FailureText(const TFileOutcome& outcome, bool kind) {
    // Checked first because CauseTexts has nothing for Source. This message comes from the problem
    // alone and has no %1 for Details.
    if (outcome.Cause == TFailureCause::Source) return SourceProblemText(outcome.Problem);
    const std::optional<TCauseTexts> texts = CauseTexts(outcome.Cause);
    // No cause texts here means cause None: the failure is the stage's own, so a failed Encode
    // gives "压缩音频数据失败...".
    if (!texts) return TextsOf(outcome.Stage).Failure;
    return kind ? texts->Kind : texts->Message;
}

std::string Detail(const TFileOutcome& outcome, size_t n) {
    // A missing detail gives an empty string, so a message whose Details run short still fills
    // without reading past the vector.
    return n < outcome.Details.size() ? outcome.Details[n] : std::string();
}

const char* const WAITING_FOR_ROOM = QT_TRANSLATE_NOOP("TConvJob", "等待磁盘空间");

// The step without its prefix, untranslated; none before the first stage.
const char* BareText(const TFileState& state) {
    // Waiting for room is checked before the stage, so a file paused for disk space shows that,
    // even though it already has a stage.
    if (state.Phase == TFileState::TPhase::WaitingForRoom) return WAITING_FOR_ROOM;
    // Null before the first stage, which lets StepText show the prefix alone.
    return state.Stage ? TextsOf(*state.Stage).Step : nullptr;
}

}  // namespace

std::string ProgressText(const std::string& P, size_t number, size_t total) {
    // Only the file name part of P fills %1, not the whole path.
    return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "进度：%1 (%2/%3)")),
                  {FileNamePart(P), std::to_string(number), std::to_string(total)});
}

std::string StepText(const TFileState& state) {
    const std::string bare = BareStepText(state);
    // An empty bare text gives the prefix as its own entry, not "处理：%1" filled with nothing.
    if (bare.empty()) return Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "处理："));
    return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "处理：%1")), {bare});
}

std::string BareStepText(const TFileState& state) {
    const char* text = BareText(state);
    return text ? Translated(CONTEXT, text) : std::string();
}

std::string DoneCountText(size_t ended, size_t total) {
    return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "进度：已完成 %1/%2")),
                  {std::to_string(ended), std::to_string(total)});
}

std::string FailureMessage(const TFileOutcome& outcome) {
    // Details fill the %1 and %2 of the message. The Differs message ends at its colon, and its
    // first detail, the difference, is appended after it rather than filled in.
    const std::string message = Filled(Translated(CONTEXT, FailureText(outcome, false)), outcome.Details);
    return outcome.Cause == TFailureCause::Differs ? message + Detail(outcome, 0) : message;
}

std::string FailureKindText(const TFileOutcome& outcome) { return Translated(CONTEXT, FailureText(outcome, true)); }

std::string FailureDetailText(const TFileOutcome& outcome) {
    // Each case returns only what the kind text leaves out, so a grouped report can print the kind
    // once and this part after each path.
    switch (outcome.Cause) {
        case TFailureCause::Folder:
        case TFailureCause::DiskFull:
        case TFailureCause::Differs: return Detail(outcome, 0);
        // The first two details are the whole packets converted and frame_count. When an
        // incomplete output was kept, its file name part follows as %3.
        case TFailureCause::Incomplete:
            // Where its whole packets went, if it had any.
            if (outcome.IncompleteOutput.empty())
                return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "只转换了 %1/%2 帧")),
                              {Detail(outcome, 0), Detail(outcome, 1)});
            return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TConvJob", "只转换了 %1/%2 帧，已保存为 %3")),
                          {Detail(outcome, 0), Detail(outcome, 1), FileNamePart(outcome.IncompleteOutput)});
        // These messages say nothing of one file alone, so their detail is empty.
        case TFailureCause::None:
        case TFailureCause::Source:
        case TFailureCause::Busy:
        case TFailureCause::NoVideo:
        case TFailureCause::NoAudio: break;
    }
    return {};
}

}  // namespace tovrane
