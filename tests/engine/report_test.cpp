// The report text of a finished batch.

#include <gtest/gtest.h>

#include "ConvJob.h"
#include "Report.h"

namespace {

class TSilentJob : public TConvJob {
public:
    using TConvJob::TConvJob;

protected:
    void ShowTexts() override {}
};

TEST(Report, SuccessCountsTheFilesAndErrorsListTheLog) {
    const std::vector<std::string> files;
    TSilentJob job(files, "23.976", 128000);
    const tovrane::TReport success = tovrane::ReportText(job, 3);
    EXPECT_FALSE(success.IsError);
    EXPECT_EQ(success.Text, "恭喜你，成功转换了 3 个文件");

    job.ErrorCount = 2;
    job.ErrorLog = "[/v/a.pmp]\r导出视频数据失败...\r[/v/b.pmp]\r合成MP4失败...\r";
    const tovrane::TReport failure = tovrane::ReportText(job, 3);
    EXPECT_TRUE(failure.IsError);
    EXPECT_EQ(failure.Text,
              "转换中发生错误...........................\r[/v/a.pmp]\r导出视频数据失败...\r[/v/b.pmp]\r合成MP4失败...\r");
}

}  // namespace
