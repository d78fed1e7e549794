#pragma once
// The texts that report a finished batch, for every front end.

#include <string>

#include "batch/Outcome.h"

namespace tovrane {

struct TReport {
    bool IsError;      // an error box rather than an information box
    std::string Text;  // lines separated by CR (0x0D)
};

// In the installed language: "恭喜你，成功转换了 N 个文件" with the files
// converted when none failed, and where N is not 0 a line "每个 MP4 都已逐帧与源文件核对",
// or "MP4 未与源文件核对" when the batch did not check them; otherwise
// "转换中发生错误..........................." + CR + the error log. After a
// Cancel, the counts of files converted and not converted instead; after the
// end of the program (interrupted) too, "已中断：成功转换了 K 个文件，M 个文件未转换",
// after the error log where some failed. Files
// skipped because their MP4 was there add a line of their own; a batch of
// skipped files only shows that line. When some failed and some converted,
// the last line is "N 个文件已转换" (but when interrupted). A batch without files (no PMP file in
// the folders given) reads "没有找到 PMP 文件".
TReport ReportText(const TBatchOutcome& outcome, bool interrupted = false);

// The window's report: ReportText's, but where files failed the heading is
// followed by one line of counts ("已转换 2 个文件，40 个文件失败", with the
// incomplete, skipped, removed, cancelled and not begun files where there are
// any), then the failures grouped by their cause (the stage, the cause beside
// it, the source's problem), each group's text once and then its files, "[P]"
// with what their message says of them alone. Last, where MP4s went into
// output folders, "MP4 文件保存在：DIR" for each.
TReport SummaryReportText(const TBatchOutcome& outcome);

// "恭喜你，成功转换了 N 个文件".
std::string SuccessText(int converted);

// The desktop notification of a finished batch.
struct TNotice {
    bool Failed;  // some file failed
    std::string Summary;
    std::string Body;
};
TNotice NoticeText(const TBatchOutcome& outcome);

}  // namespace tovrane
