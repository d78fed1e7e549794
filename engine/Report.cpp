#include "Report.h"

#include "ConvJob.h"

namespace tovrane {

TReport ReportText(const TConvJob& job, int fileCount) { return ReportText(job.ErrorCount, job.ErrorLog, fileCount); }

TReport ReportText(int32_t errorCount, const std::string& errorLog, int fileCount) {
    if (errorCount < 1) return {false, "恭喜你，成功转换了 " + std::to_string(fileCount) + " 个文件"};
    return {true, "转换中发生错误...........................\r" + errorLog};
}

}  // namespace tovrane
