/*
 * Builds the texts shown when a batch ends, from its outcome and counts. ReportText gives the
 * result lines, and NoticeText gives a title and a body. SummaryReportText replaces the result
 * lines with counts and grouped failures when any file failed, and adds the output folders. Each
 * first answers an empty batch and one whose files were all skipped, then success, cancellation or
 * interruption, then failures. Lines are joined with '\r'.
 */
#include "texts/Report.h"

#include "job/StepTexts.h"
#include "texts/Translate.h"

#include <QtGlobal>

#include <algorithm>
#include <span>
#include <tuple>

namespace tovrane {
namespace {

const char* const CONTEXT = "Report";

std::string N(int count) { return std::to_string(count); }

std::string NoFilesText() { return Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "没有找到 PMP 文件")); }

// text + line, on a line of its own.
void AddLine(std::string& text, const std::string& line) {
    // '\r' goes only between lines: never before the first, and never after a text that already
    // ends in one, such as a heading followed by an empty log.
    if (!text.empty() && !text.ends_with('\r')) text += '\r';
    text += line;
}

std::string CancelText(const TBatchCounts& counts) {
    // %n takes the converted count and picks the plural form; the files not converted fill %1
    // through Filled.
    return Filled(Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "已取消：成功转换了 %n 个文件，%1 个文件未转换"),
                             counts.Converted),
                  {N(counts.NotConverted())});
}

// Ended by a signal: how many converted before, and how many not.
std::string InterruptedText(const TBatchCounts& counts) {
    return Filled(Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "已中断：成功转换了 %n 个文件，%1 个文件未转换"),
                             counts.Converted),
                  {N(counts.NotConverted())});
}

std::string SkippedText(const TBatchCounts& counts) {
    return Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "跳过了 %n 个已有 MP4 的文件"), counts.Skipped);
}

// Whether the MP4s were checked against their sources, on a line of its own.
std::string VerifiedText(bool verified) {
    return verified ? Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "每个 MP4 都已逐帧与源文件核对"))
                    : Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "MP4 未与源文件核对"));
}

std::string ErrorHeading() {
    return Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "转换中发生错误..........................."));
}

// The report without the skipped files' line.
TReport ConvertedReport(const TBatchOutcome& outcome, const TBatchCounts& counts, bool interrupted) {
    // Without failures, a cancel is told before an interruption, and success only when there was
    // neither.
    if (counts.Failed < 1 && outcome.Cancelled) return {false, CancelText(counts)};
    if (counts.Failed < 1 && interrupted) return {false, InterruptedText(counts)};
    if (counts.Failed < 1) {
        std::string text = SuccessText(counts.Converted);
        // The verification line appears only when something converted, since otherwise there is no
        // MP4 to have been checked.
        if (counts.Converted > 0) AddLine(text, VerifiedText(outcome.Verified));
        return {false, text};
    }
    // With failures, the heading and the error log come first, then how many a cancel left
    // unconverted or the interruption's counts.
    TReport report{true, ErrorHeading() + "\r" + outcome.ErrorLog()};
    if (outcome.Cancelled)
        report.Text += Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "已取消：%n 个文件未转换"), counts.NotConverted());
    else if (interrupted)
        AddLine(report.Text, InterruptedText(counts));
    return report;
}

// Every file of the batch skipped.
bool OnlySkipped(const TBatchOutcome& outcome, const TBatchCounts& counts) {
    // Comparing with the number of files, not only Skipped > 0, keeps a batch with one converted
    // and five skipped files on the full report.
    return counts.Skipped > 0 && counts.Skipped == static_cast<int>(outcome.Files.size());
}

// "已转换 2 个文件，40 个文件失败，1 个文件已跳过".
std::string CountsText(const TBatchCounts& counts) {
    const std::pair<const char*, int> parts[] = {
        {QT_TRANSLATE_N_NOOP("Report", "已转换 %n 个文件"), counts.Converted},
        {QT_TRANSLATE_N_NOOP("Report", "%n 个文件失败"), counts.Failed - counts.Incomplete},
        {QT_TRANSLATE_N_NOOP("Report", "%n 个文件不完整"), counts.Incomplete},
        {QT_TRANSLATE_N_NOOP("Report", "%n 个文件已跳过"), counts.Skipped},
        {QT_TRANSLATE_N_NOOP("Report", "%n 个文件已移除"), counts.Removed},
        {QT_TRANSLATE_N_NOOP("Report", "%n 个文件已取消"), counts.Interrupted},
        {QT_TRANSLATE_N_NOOP("Report", "%n 个文件未转换"), counts.NotBegun},
    };
    // The converted count always leads, even at 0; each later part is added only when its count is
    // above 0.
    std::string text = Translated(CONTEXT, parts[0].first, parts[0].second);
    // Between two counts of the line.
    const std::string separator = Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "，"));
    for (const auto& [part, count] : std::span(parts).subspan(1))
        if (count > 0) text += separator + Translated(CONTEXT, part, count);
    return text;
}

// What a failure is grouped by.
std::tuple<TFailureCause, TStage, TSourceProblem> GroupOf(const TFileOutcome& file) {
    // A failure with a cause of its own is grouped by cause and problem only, its stage set to
    // Split, so a full disk during Encode and during Mux share one group. Only cause None is split
    // by stage.
    const bool byStage = file.Cause == TFailureCause::None;
    return {file.Cause, byStage ? file.Stage : TStage::Split, file.Problem};
}

// Each group of failures once, in the order of its first file, then its files.
std::string GroupedFailures(const TBatchOutcome& outcome) {
    std::vector<const TFileOutcome*> failed;
    for (const TFileOutcome& file : outcome.Files)
        if (file.End == TFileOutcome::TEnd::Failed || file.End == TFileOutcome::TEnd::Incomplete) failed.push_back(&file);
    std::string text;
    std::vector<bool> listed(failed.size(), false);
    // Each file not yet listed opens a group under its kind text. The inner scan then lists it and
    // every later file of the same group, so groups come in the order of their first file.
    for (size_t first = 0; first < failed.size(); ++first) {
        if (listed[first]) continue;
        AddLine(text, FailureKindText(*failed[first]));
        for (size_t i = first; i < failed.size(); ++i) {
            if (listed[i] || GroupOf(*failed[i]) != GroupOf(*failed[first])) continue;
            listed[i] = true;
            const std::string detail = FailureDetailText(*failed[i]);
            // Each file appears as its path in brackets, followed by its own detail when it has
            // one.
            AddLine(text, "[" + failed[i]->Path + "]" + (detail.empty() ? "" : " " + detail));
        }
    }
    return text;
}

// "MP4 文件保存在：DIR" for each output folder that took an MP4, in the order of their files.
void AddOutputFolders(std::string& text, const TBatchOutcome& outcome) {
    std::vector<std::string> folders;
    for (const TFileOutcome& file : outcome.Files) {
        // A file placed an MP4 if it converted or kept an incomplete output. A folder is listed
        // once, when the first such file in it is met.
        const bool placed = file.End == TFileOutcome::TEnd::Converted || !file.IncompleteOutput.empty();
        if (placed && !file.OutputDir.empty() && std::find(folders.begin(), folders.end(), file.OutputDir) == folders.end())
            folders.push_back(file.OutputDir);
    }
    for (const std::string& folder : folders)
        AddLine(text, Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "MP4 文件保存在：%1")), {folder}));
}

}  // namespace

TReport SummaryReportText(const TBatchOutcome& outcome) {
    const TBatchCounts counts = outcome.Counts();
    // The short report still gives the error flag. Its text is replaced only when something
    // failed, and the folders are added in either case.
    TReport report = ReportText(outcome);
    if (counts.Failed > 0)
        report.Text = ErrorHeading() + "\r" + CountsText(counts) + "\r" + GroupedFailures(outcome);
    AddOutputFolders(report.Text, outcome);
    return report;
}

std::string SuccessText(int converted) {
    return Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "恭喜你，成功转换了 %n 个文件"), converted);
}

TReport ReportText(const TBatchOutcome& outcome, bool interrupted) {
    if (outcome.Files.empty()) return {false, NoFilesText()};
    const TBatchCounts counts = outcome.Counts();
    // Checked before any cancel or interruption, so a batch whose files were all skipped reads the
    // same either way.
    if (OnlySkipped(outcome, counts)) return {false, SkippedText(counts)};
    // A Cancel says it already.
    interrupted = interrupted && !outcome.Cancelled;
    TReport report = ConvertedReport(outcome, counts, interrupted);
    if (counts.Skipped > 0) AddLine(report.Text, SkippedText(counts));
    // The whole outcome: the failures above do not tell how many did convert.
    if (counts.Failed > 0 && counts.Converted > 0 && !interrupted)
        AddLine(report.Text, Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "%n 个文件已转换"), counts.Converted));
    return report;
}

TNotice NoticeText(const TBatchOutcome& outcome) {
    if (outcome.Files.empty()) return {false, NoFilesText(), ""};
    const TBatchCounts counts = outcome.Counts();
    if (OnlySkipped(outcome, counts)) return {false, SkippedText(counts), ""};
    // NoticeText takes no interruption, so a batch without failures reads as a success unless it
    // was cancelled; these notices have an empty body.
    if (counts.Failed < 1)
        return {false, outcome.Cancelled ? CancelText(counts) : SuccessText(counts.Converted), ""};
    std::string body = Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "%n 个文件转换失败"), counts.Failed);
    if (outcome.Cancelled)
        body += Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "，%1 个文件未转换")), {N(counts.NotConverted())});
    return {true, Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "转换中发生错误")), body};
}

}  // namespace tovrane
