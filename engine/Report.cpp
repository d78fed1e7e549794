/*
 * Builds the translated texts that report a finished batch: ReportText for a message box and
 * NoticeText for a desktop notification, both from the counts of a TBatchOutcome. With no failed
 * file either gives the success text, or after a cancel the converted and not-converted counts.
 * With failures the box adds the error log and the notification the failure count, each with the
 * not-converted count after a cancel.
 */
#include "Report.h"

#include "Translate.h"

#include <QtGlobal>

namespace tovrane {
namespace {

const char* const CONTEXT = "Report";

std::string N(int count) { return std::to_string(count); }

std::string SuccessText(int converted) {
    return Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "恭喜你，成功转换了 %n 个文件"), converted);
}

std::string CancelText(const TBatchCounts& counts) {
    // %n goes through the plural form with the converted count; %1 is filled afterwards with the
    // not-converted count.
    return Filled(Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "已取消：成功转换了 %n 个文件，%1 个文件未转换"),
                             counts.Converted),
                  {N(counts.NotConverted())});
}

}  // namespace

TReport ReportText(const TBatchOutcome& outcome) {
    const TBatchCounts counts = outcome.Counts();
    if (counts.Failed < 1) return {false, outcome.Cancelled ? CancelText(counts) : SuccessText(counts.Converted)};
    // Text lines are separated by CR, so the error log starts on a line of its own.
    TReport report{true, Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "转换中发生错误...........................")) +
                             "\r" + outcome.ErrorLog()};
    if (outcome.Cancelled)
        report.Text += Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "已取消：%n 个文件未转换"), counts.NotConverted());
    return report;
}

TNotice NoticeText(const TBatchOutcome& outcome) {
    const TBatchCounts counts = outcome.Counts();
    if (counts.Failed < 1)
        return {false, outcome.Cancelled ? CancelText(counts) : SuccessText(counts.Converted), ""};
    std::string body = Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "%n 个文件转换失败"), counts.Failed);
    if (outcome.Cancelled)
        body += Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "，%1 个文件未转换")), {N(counts.NotConverted())});
    return {true, Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "转换中发生错误")), body};
}

}  // namespace tovrane
