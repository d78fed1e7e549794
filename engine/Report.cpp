#include "Report.h"

#include <algorithm>

#include "ConvJob.h"
#include "Translate.h"

#include <QtGlobal>

namespace tovrane {
namespace {

const char* const CONTEXT = "Report";

std::string N(int32_t count) { return std::to_string(count); }

std::string SuccessText(int fileCount) {
    return Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "恭喜你，成功转换了 %n 个文件"), fileCount);
}

// Files the batch did not get to: the interrupted one and those never begun.
int32_t NotConverted(const TConvJob& job) {
    return static_cast<int32_t>(job.FileList.size()) - job.FilesStarted + job.FilesInterrupted;
}

int32_t Converted(const TConvJob& job) {
    return std::max(0, job.FilesStarted - job.FilesInterrupted - job.ErrorCount);
}

std::string CancelText(const TConvJob& job) {
    return Filled(Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "已取消：成功转换了 %n 个文件，%1 个文件未转换"),
                             Converted(job)),
                  {N(NotConverted(job))});
}

}  // namespace

TReport ReportText(const TConvJob& job, int fileCount) {
    if (!job.WasCancelled()) return ReportText(job.ErrorCount, job.ErrorLog, fileCount);
    if (job.ErrorCount < 1) return {false, CancelText(job)};
    TReport report = ReportText(job.ErrorCount, job.ErrorLog, fileCount);
    report.Text += Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "已取消：%n 个文件未转换"), NotConverted(job));
    return report;
}

TReport ReportText(int32_t errorCount, const std::string& errorLog, int fileCount) {
    if (errorCount < 1) return {false, SuccessText(fileCount)};
    return {true, Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "转换中发生错误...........................")) + "\r" +
                      errorLog};
}

TNotice NoticeText(const TConvJob& job, int fileCount) {
    if (job.ErrorCount < 1) return {false, job.WasCancelled() ? CancelText(job) : SuccessText(fileCount), ""};
    std::string body = Translated(CONTEXT, QT_TRANSLATE_N_NOOP("Report", "%n 个文件转换失败"), job.ErrorCount);
    if (job.WasCancelled())
        body += Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "，%1 个文件未转换")), {N(NotConverted(job))});
    return {true, Translated(CONTEXT, QT_TRANSLATE_NOOP("Report", "转换中发生错误")), body};
}

}  // namespace tovrane
