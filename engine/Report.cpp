#include "Report.h"

#include <algorithm>

#include "ConvJob.h"

namespace tovrane {
namespace {

std::string N(int32_t count) { return std::to_string(count); }

std::string SuccessText(int fileCount) { return "恭喜你，成功转换了 " + N(fileCount) + " 个文件"; }

// Files the batch did not get to: the interrupted one and those never begun.
int32_t NotConverted(const TConvJob& job) {
    return static_cast<int32_t>(job.FileList.size()) - job.FilesStarted + job.FilesInterrupted;
}

int32_t Converted(const TConvJob& job) {
    return std::max(0, job.FilesStarted - job.FilesInterrupted - job.ErrorCount);
}

std::string CancelText(const TConvJob& job) {
    return "已取消：成功转换了 " + N(Converted(job)) + " 个文件，" + N(NotConverted(job)) + " 个文件未转换";
}

}  // namespace

TReport ReportText(const TConvJob& job, int fileCount) {
    if (!job.WasCancelled()) return ReportText(job.ErrorCount, job.ErrorLog, fileCount);
    if (job.ErrorCount < 1) return {false, CancelText(job)};
    TReport report = ReportText(job.ErrorCount, job.ErrorLog, fileCount);
    report.Text += "已取消：" + N(NotConverted(job)) + " 个文件未转换";
    return report;
}

TReport ReportText(int32_t errorCount, const std::string& errorLog, int fileCount) {
    if (errorCount < 1) return {false, SuccessText(fileCount)};
    return {true, "转换中发生错误...........................\r" + errorLog};
}

TNotice NoticeText(const TConvJob& job, int fileCount) {
    if (job.ErrorCount < 1) return {false, job.WasCancelled() ? CancelText(job) : SuccessText(fileCount), ""};
    std::string body = N(job.ErrorCount) + " 个文件转换失败";
    if (job.WasCancelled()) body += "，" + N(NotConverted(job)) + " 个文件未转换";
    return {true, "转换中发生错误", body};
}

}  // namespace tovrane
