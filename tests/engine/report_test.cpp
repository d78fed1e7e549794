// The report text of a finished batch, from its outcome.

#include <gtest/gtest.h>

#include "Language.h"
#include "Report.h"

namespace {

using tovrane::TFileOutcome;

// A batch from one letter a file: C converted, F failed, P incomplete (part of
// its frames), I interrupted, N not begun, S skipped. Failed files are named /v/0.pmp, ...
// by their place.
tovrane::TBatchOutcome Batch(const std::string& ends, bool cancelled = false) {
    tovrane::TBatchOutcome outcome;
    outcome.Cancelled = cancelled;
    for (size_t i = 0; i < ends.size(); ++i) {
        TFileOutcome file;
        const std::string entry = "[/v/" + std::to_string(i) + ".pmp]\r";
        switch (ends[i]) {
            case 'C': file.End = TFileOutcome::TEnd::Converted; break;
            case 'F': file = {TFileOutcome::TEnd::Failed, tovrane::TStage::Video, entry + "导出视频数据失败...\r", ""}; break;
            case 'P':
                file = {TFileOutcome::TEnd::Incomplete, tovrane::TStage::Incomplete,
                        entry + "文件不完整：只转换了 3/9 帧...\r", "/v/" + std::to_string(i) + ".incomplete.mp4"};
                break;
            case 'I': file.End = TFileOutcome::TEnd::Interrupted; break;
            case 'S': file.End = TFileOutcome::TEnd::Skipped; break;
            default: break;
        }
        outcome.Files.push_back(file);
    }
    return outcome;
}

struct ReportCase {
    const char* name;
    const char* ends;
    bool cancelled;
    bool isError;
    const char* text;
    const char* summary;
    const char* body;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

const ReportCase REPORTS[] = {
    {"AllConverted", "CCC", false, false, "恭喜你，成功转换了 3 个文件", "恭喜你，成功转换了 3 个文件", ""},
    {"Empty", "", false, false, "恭喜你，成功转换了 0 个文件", "恭喜你，成功转换了 0 个文件", ""},
    {"FailuresInFileOrder", "FCP", false, true,
     "转换中发生错误...........................\r[/v/0.pmp]\r导出视频数据失败...\r[/v/2.pmp]\r文件不完整：只转换了 3/9 帧...\r",
     "转换中发生错误", "2 个文件转换失败"},
    // The end of the program: the files it stopped are neither failed nor listed.
    {"EndOfProgram", "CINN", false, false, "恭喜你，成功转换了 1 个文件", "恭喜你，成功转换了 1 个文件", ""},
    {"CancelDuringTheFirst", "INN", true, false, "已取消：成功转换了 0 个文件，3 个文件未转换",
     "已取消：成功转换了 0 个文件，3 个文件未转换", ""},
    {"CancelAfterTwoConverted", "CCI", true, false, "已取消：成功转换了 2 个文件，1 个文件未转换",
     "已取消：成功转换了 2 个文件，1 个文件未转换", ""},
    {"CancelAfterAFailure", "FIN", true, true,
     "转换中发生错误...........................\r[/v/0.pmp]\r导出视频数据失败...\r已取消：2 个文件未转换",
     "转换中发生错误", "1 个文件转换失败，2 个文件未转换"},
    // Files left out because their MP4 was there: a line of their own, last.
    {"ConvertedAndSkipped", "SC", false, false, "恭喜你，成功转换了 1 个文件\r跳过了 1 个已有 MP4 的文件",
     "恭喜你，成功转换了 1 个文件", ""},
    {"EverySkipped", "SS", false, false, "跳过了 2 个已有 MP4 的文件", "跳过了 2 个已有 MP4 的文件", ""},
    {"FailedAndSkipped", "FS", false, true,
     "转换中发生错误...........................\r[/v/0.pmp]\r导出视频数据失败...\r跳过了 1 个已有 MP4 的文件",
     "转换中发生错误", "1 个文件转换失败"},
    {"CancelledAndSkipped", "SCI", true, false, "已取消：成功转换了 1 个文件，1 个文件未转换\r跳过了 1 个已有 MP4 的文件",
     "已取消：成功转换了 1 个文件，1 个文件未转换", ""},
};

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, BoxAndNoticeReadTheOneOutcome) {
    const ReportCase& c = GetParam();
    const tovrane::TBatchOutcome outcome = Batch(c.ends, c.cancelled);
    const tovrane::TReport report = tovrane::ReportText(outcome);
    EXPECT_EQ(report.IsError, c.isError);
    EXPECT_EQ(report.Text, c.text);
    const tovrane::TNotice notice = tovrane::NoticeText(outcome);
    EXPECT_EQ(notice.Failed, c.isError);
    EXPECT_EQ(notice.Summary, c.summary);
    EXPECT_EQ(notice.Body, c.body);
}

INSTANTIATE_TEST_SUITE_P(, Report, ::testing::ValuesIn(REPORTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BatchOutcome, CountsEachEndOnce) {
    const tovrane::TBatchCounts counts = Batch("CFPIINC").Counts();
    EXPECT_EQ(counts.Converted, 2);
    EXPECT_EQ(counts.Failed, 2);
    EXPECT_EQ(counts.Interrupted, 2);
    EXPECT_EQ(counts.NotBegun, 1);
    EXPECT_EQ(counts.NotConverted(), 3);
}

// The English texts of a cancelled batch, with their plural forms.
TEST(ReportInEnglish, CancelledBatch) {
    tovrane::InstallTranslations({"en-US"});
    const std::string oneConverted = tovrane::ReportText(Batch("CINN", true)).Text;
    const std::string threeConverted = tovrane::ReportText(Batch("CCCI", true)).Text;
    tovrane::TBatchOutcome withFailure = Batch("CFIN", true);
    withFailure.Files[1].Entry = "[/v/1.pmp]\rCould not build the MP4\r";
    const tovrane::TReport failed = tovrane::ReportText(withFailure);
    const tovrane::TNotice notice = tovrane::NoticeText(withFailure);
    tovrane::InstallTranslations({"C"});

    EXPECT_EQ(oneConverted, "Cancelled: converted 1 file, 3 not converted");
    EXPECT_EQ(threeConverted, "Cancelled: converted 3 files, 1 not converted");
    EXPECT_EQ(failed.Text, "Errors during conversion:\r[/v/1.pmp]\rCould not build the MP4\rCancelled: 2 files not converted");
    EXPECT_EQ(notice.Summary, "Errors during conversion");
    EXPECT_EQ(notice.Body, "1 file failed, 2 not converted");
}

}  // namespace
