#include "texts/Report.h"

#include "texts/Translate.h"

#include <QtGlobal>

namespace tovrane {
namespace {

const char* const CONTEXT = "Report";

std::string N(int count) { return std::to_string(count); }

std::string NoFilesText() { return Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "没有找到 PMP 文件")); }

// text + line, on a line of its own.
void AddLine(std::string& text, const std::string& line) {
    if (!text.empty() && !text.ends_with('\r')) text += '\r';
    text += line;
}

std::string CancelText(const TBatchCounts& counts) {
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

// The report without the skipped files' line.
TReport ConvertedReport(const TBatchOutcome& outcome, const TBatchCounts& counts, bool interrupted) {
    if (counts.Failed < 1 && outcome.Cancelled) return {false, CancelText(counts)};
    if (counts.Failed < 1 && interrupted) return {false, InterruptedText(counts)};
    if (counts.Failed < 1) {
        std::string text = SuccessText(counts.Converted);
        if (counts.Converted > 0) AddLine(text, VerifiedText(outcome.Verified));
        return {false, text};
    }
    TReport report{true, Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "转换中发生错误...........................")) +
                             "\r" + outcome.ErrorLog()};
    if (outcome.Cancelled)
        report.Text += Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "已取消：%n 个文件未转换"), counts.NotConverted());
    else if (interrupted)
        AddLine(report.Text, InterruptedText(counts));
    return report;
}

// Every file of the batch skipped.
bool OnlySkipped(const TBatchOutcome& outcome, const TBatchCounts& counts) {
    return counts.Skipped > 0 && counts.Skipped == static_cast<int>(outcome.Files.size());
}

}  // namespace

std::string SuccessText(int converted) {
    return Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "恭喜你，成功转换了 %n 个文件"), converted);
}

TReport ReportText(const TBatchOutcome& outcome, bool interrupted) {
    if (outcome.Files.empty()) return {false, NoFilesText()};
    const TBatchCounts counts = outcome.Counts();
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
    if (counts.Failed < 1)
        return {false, outcome.Cancelled ? CancelText(counts) : SuccessText(counts.Converted), ""};
    std::string body = Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "%n 个文件转换失败"), counts.Failed);
    if (outcome.Cancelled)
        body += Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "，%1 个文件未转换")), {N(counts.NotConverted())});
    return {true, Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "转换中发生错误")), body};
}

}  // namespace tovrane
