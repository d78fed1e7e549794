#include "Report.h"

#include "ConvJob.h"

namespace tovrane {

TReport ReportText(const TConvJob& job, int fileCount) {
    if (job.ErrorCount < 1) return {false, "恭喜你，成功转换了 " + std::to_string(fileCount) + " 个文件"};
    return {true, "转换中发生错误...........................\r" + job.ErrorLog};
}

}  // namespace tovrane
