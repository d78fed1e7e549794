#pragma once
// The texts that report a finished batch, for every front end.

#include <cstdint>
#include <string>

class TConvJob;

namespace tovrane {

struct TReport {
    bool IsError;      // an error box rather than an information box
    std::string Text;  // lines separated by CR (0x0D)
};

// In the installed language: "恭喜你，成功转换了 N 个文件" with fileCount when
// no file failed; otherwise
// "转换中发生错误..........................." + CR + the error log. After a
// Cancel, the counts of files converted and not converted instead.
TReport ReportText(const TConvJob& job, int fileCount);
// The same from the failure count and the error log of a batch.
TReport ReportText(int32_t errorCount, const std::string& errorLog, int fileCount);

// The desktop notification of a finished batch.
struct TNotice {
    bool Failed;  // some file failed
    std::string Summary;
    std::string Body;
};
TNotice NoticeText(const TConvJob& job, int fileCount);

}  // namespace tovrane
