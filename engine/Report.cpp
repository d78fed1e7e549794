#include "Report.h"

#include "ConvJob.h"
#include "Translate.h"

#include <QtGlobal>

namespace tovrane {

TReport ReportText(const TConvJob& job, int fileCount) { return ReportText(job.ErrorCount, job.ErrorLog, fileCount); }

TReport ReportText(int32_t errorCount, const std::string& errorLog, int fileCount) {
    if (errorCount < 1)
        return {false, Translated("Report", QT_TRANSLATE_N_NOOP("Report", "恭喜你，成功转换了 %n 个文件"), fileCount)};
    return {true, Translated("Report", QT_TRANSLATE_NOOP("Report", "转换中发生错误...........................")) + "\r" +
                      errorLog};
}

}  // namespace tovrane
