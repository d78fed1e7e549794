// The report text of a finished batch.

#include <gtest/gtest.h>

#include "ConvJob.h"
#include "Language.h"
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

// After Cancel: the files converted, and those not converted (the interrupted
// one and those never begun), in the box and in the notification.
struct CancelReportCase {
    const char* name;
    int32_t started, interrupted, errors;
    bool isError;
    const char* text;
    const char* summary;
    const char* body;
};

void PrintTo(const CancelReportCase& c, std::ostream* os) { *os << c.name; }

const CancelReportCase CANCEL_REPORTS[] = {
    {"FirstFile", 1, 1, 0, false, "已取消：成功转换了 0 个文件，3 个文件未转换",
     "已取消：成功转换了 0 个文件，3 个文件未转换", ""},
    {"AfterTwoConverted", 3, 1, 0, false, "已取消：成功转换了 2 个文件，1 个文件未转换",
     "已取消：成功转换了 2 个文件，1 个文件未转换", ""},
    {"AfterAFailure", 2, 1, 1, true,
     "转换中发生错误...........................\r[/v/a.pmp]\r导出视频数据失败...\r已取消：2 个文件未转换",
     "转换中发生错误", "1 个文件转换失败，2 个文件未转换"},
};

class CancelReport : public ::testing::TestWithParam<CancelReportCase> {};

TEST_P(CancelReport, CountsConvertedAndNotConverted) {
    const CancelReportCase& c = GetParam();
    const std::vector<std::string> files = {"/v/a.pmp", "/v/b.pmp", "/v/c.pmp"};
    TSilentJob job(files, "23.976", 128000);
    job.Cancel();
    job.FilesStarted = c.started;
    job.FilesInterrupted = c.interrupted;
    job.ErrorCount = c.errors;
    if (c.errors > 0) job.ErrorLog = "[/v/a.pmp]\r导出视频数据失败...\r";

    const tovrane::TReport report = tovrane::ReportText(job, 3);
    EXPECT_EQ(report.IsError, c.isError);
    EXPECT_EQ(report.Text, c.text);
    const tovrane::TNotice notice = tovrane::NoticeText(job, 3);
    EXPECT_EQ(notice.Failed, c.isError);
    EXPECT_EQ(notice.Summary, c.summary);
    EXPECT_EQ(notice.Body, c.body);
}

INSTANTIATE_TEST_SUITE_P(, CancelReport, ::testing::ValuesIn(CANCEL_REPORTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Report, NoticeWithoutCancel) {
    const std::vector<std::string> files = {"/v/a.pmp", "/v/b.pmp"};
    TSilentJob job(files, "23.976", 128000);
    job.FilesStarted = 2;
    const tovrane::TNotice success = tovrane::NoticeText(job, 2);
    EXPECT_FALSE(success.Failed);
    EXPECT_EQ(success.Summary, "恭喜你，成功转换了 2 个文件");
    EXPECT_EQ(success.Body, "");

    job.ErrorCount = 2;
    const tovrane::TNotice failure = tovrane::NoticeText(job, 2);
    EXPECT_TRUE(failure.Failed);
    EXPECT_EQ(failure.Summary, "转换中发生错误");
    EXPECT_EQ(failure.Body, "2 个文件转换失败");
}

// The English texts of a cancelled batch, with their plural forms.
TEST(Report, CancelInEnglish) {
    tovrane::InstallTranslations({"en-US"});
    const std::vector<std::string> files = {"/v/a.pmp", "/v/b.pmp", "/v/c.pmp", "/v/d.pmp"};
    TSilentJob job(files, "23.976", 128000);
    job.Cancel();
    job.FilesStarted = 2;
    job.FilesInterrupted = 1;
    const std::string oneConverted = tovrane::ReportText(job, 4).Text;
    job.FilesStarted = 4;
    const std::string threeConverted = tovrane::ReportText(job, 4).Text;
    job.ErrorCount = 1;
    job.ErrorLog = "[/v/a.pmp]\rCould not build the MP4\r";
    const tovrane::TReport failed = tovrane::ReportText(job, 4);
    const tovrane::TNotice notice = tovrane::NoticeText(job, 4);
    tovrane::InstallTranslations({"C"});

    EXPECT_EQ(oneConverted, "Cancelled: converted 1 file, 3 not converted");
    EXPECT_EQ(threeConverted, "Cancelled: converted 3 files, 1 not converted");
    EXPECT_EQ(failed.Text, "Errors during conversion:\r[/v/a.pmp]\rCould not build the MP4\rCancelled: 1 file not converted");
    EXPECT_EQ(notice.Summary, "Errors during conversion");
    EXPECT_EQ(notice.Body, "1 file failed, 1 not converted");
}

}  // namespace
