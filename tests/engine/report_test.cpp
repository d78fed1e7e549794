// The report text of a finished batch, from its outcome.

#include <gtest/gtest.h>

#include "texts/Language.h"
#include "texts/Report.h"
#include "error_entry.h"

namespace {

using tovrane::TFileOutcome;

// A batch from one letter a file: C converted, F failed (no video), M failed
// in the multiplexer, P incomplete (part of its frames), I interrupted, N not
// begun, S skipped, R removed. Files are named /v/0.pmp, ... by their place.
const std::string HEADING = "转换中发生错误...........................\r";
std::string FailedPath(size_t i) { return "/v/" + std::to_string(i) + ".pmp"; }
// The entries Batch gives a failed and an incomplete file.
std::string FailedEntry(size_t i) { return ErrorEntry(FailedPath(i), "导出视频数据失败..."); }
std::string IncompleteEntry(size_t i) { return ErrorEntry(FailedPath(i), "文件不完整：只转换了 3/9 帧..."); }

tovrane::TBatchOutcome Batch(const std::string& ends, bool cancelled = false) {
    tovrane::TBatchOutcome outcome;
    outcome.Cancelled = cancelled;
    for (size_t i = 0; i < ends.size(); ++i) {
        TFileOutcome file;
        switch (ends[i]) {
            case 'C': file.End = TFileOutcome::TEnd::Converted; break;
            case 'F':
                file = {.End = TFileOutcome::TEnd::Failed, .Cause = tovrane::TFailureCause::NoVideo,
                        .Entry = FailedEntry(i)};
                break;
            case 'M':
                file = {.End = TFileOutcome::TEnd::Failed, .Stage = tovrane::TStage::Mux,
                        .Entry = ErrorEntry(FailedPath(i), "合成MP4失败...")};
                break;
            case 'P':
                file = {.End = TFileOutcome::TEnd::Incomplete, .Cause = tovrane::TFailureCause::Incomplete,
                        .Details = {"3", "9"}, .Entry = IncompleteEntry(i),
                        .IncompleteOutput = "/v/" + std::to_string(i) + ".incomplete.mp4"};
                break;
            case 'I': file.End = TFileOutcome::TEnd::Interrupted; break;
            case 'S': file.End = TFileOutcome::TEnd::Skipped; break;
            case 'R': file.End = TFileOutcome::TEnd::Removed; break;
            default: break;
        }
        file.Path = FailedPath(i);
        file.Output = "/v/" + std::to_string(i) + ".mp4";
        outcome.Files.push_back(file);
    }
    return outcome;
}

struct ReportCase {
    const char* name;
    const char* ends;
    bool cancelled;
    bool isError;
    std::string text;
    const char* summary;
    const char* body;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

const ReportCase REPORTS[] = {
    {"AllConverted", "CCC", false, false, "恭喜你，成功转换了 3 个文件\r每个 MP4 都已逐帧与源文件核对", "恭喜你，成功转换了 3 个文件", ""},
    // No PMP file in the folders given.
    {"Empty", "", false, false, "没有找到 PMP 文件", "没有找到 PMP 文件", ""},
    // Some converted, some failed: the count of those converted comes last.
    {"FailuresInFileOrder", "FCP", false, true,
     HEADING + FailedEntry(0) + IncompleteEntry(2) + "1 个文件已转换",
     "转换中发生错误", "2 个文件转换失败"},
    {"OnlyFailures", "FF", false, true,
     HEADING + FailedEntry(0) + FailedEntry(1),
     "转换中发生错误", "2 个文件转换失败"},
    // The end of the program: the files it stopped are neither failed nor listed.
    {"EndOfProgram", "CINN", false, false, "恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对", "恭喜你，成功转换了 1 个文件", ""},
    {"CancelDuringTheFirst", "INN", true, false, "已取消：成功转换了 0 个文件，3 个文件未转换",
     "已取消：成功转换了 0 个文件，3 个文件未转换", ""},
    {"CancelAfterTwoConverted", "CCI", true, false, "已取消：成功转换了 2 个文件，1 个文件未转换",
     "已取消：成功转换了 2 个文件，1 个文件未转换", ""},
    {"CancelAfterAFailure", "FIN", true, true,
     HEADING + FailedEntry(0) + "已取消：2 个文件未转换",
     "转换中发生错误", "1 个文件转换失败，2 个文件未转换"},
    // Files left out because their MP4 was there: a line of their own, last.
    {"ConvertedAndSkipped", "SC", false, false, "恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对\r跳过了 1 个已有 MP4 的文件",
     "恭喜你，成功转换了 1 个文件", ""},
    {"EverySkipped", "SS", false, false, "跳过了 2 个已有 MP4 的文件", "跳过了 2 个已有 MP4 的文件", ""},
    {"FailedAndSkipped", "FS", false, true,
     HEADING + FailedEntry(0) + "跳过了 1 个已有 MP4 的文件",
     "转换中发生错误", "1 个文件转换失败"},
    {"CancelledAndSkipped", "SCI", true, false, "已取消：成功转换了 1 个文件，1 个文件未转换\r跳过了 1 个已有 MP4 的文件",
     "已取消：成功转换了 1 个文件，1 个文件未转换", ""},
    // After the cancel line and the skipped line.
    {"EveryLine", "SCFI", true, true,
     HEADING + FailedEntry(2) + "已取消：1 个文件未转换\r跳过了 1 个已有 MP4 的文件\r1 个文件已转换",
     "转换中发生错误", "1 个文件转换失败，1 个文件未转换"},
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

// The window's report: the counts first, then each cause once with its files.
TEST(SummaryReport, CountsThenFailuresByCause) {
    const struct {
        const char* ends;
        bool cancelled;
        std::string text;
    } CASES[] = {
        {"FCP", false,
         HEADING + "已转换 1 个文件，1 个文件失败，1 个文件不完整\r导出视频数据失败...\r[/v/0.pmp]\r文件不完整\r"
                   "[/v/2.pmp] 只转换了 3/9 帧，已保存为 2.incomplete.mp4"},
        // Each cause once, in the order of its first file.
        {"FMF", false, HEADING + "已转换 0 个文件，3 个文件失败\r导出视频数据失败...\r[/v/0.pmp]\r[/v/2.pmp]\r合成MP4失败...\r[/v/1.pmp]"},
        {"FSRIN", true,
         HEADING + "已转换 0 个文件，1 个文件失败，1 个文件已跳过，1 个文件已移除，1 个文件已取消，1 个文件未转换\r"
                   "导出视频数据失败...\r[/v/0.pmp]"},
        // Nothing failed: the report as ever.
        {"CC", false, "恭喜你，成功转换了 2 个文件\r每个 MP4 都已逐帧与源文件核对"},
    };
    for (const auto& c : CASES) {
        const tovrane::TReport report = tovrane::SummaryReportText(Batch(c.ends, c.cancelled));
        EXPECT_EQ(report.Text, c.text) << c.ends;
    }
}

// MP4s that went into an output folder: the report says where, once a folder.
TEST(SummaryReport, NamesTheOutputFolders) {
    tovrane::TBatchOutcome outcome = Batch("CCFC");
    outcome.Files[0].OutputDir = outcome.Files[1].OutputDir = "/out";
    outcome.Files[2].OutputDir = "/failed";
    outcome.Files[3].OutputDir = "/other";
    EXPECT_EQ(tovrane::SummaryReportText(outcome).Text,
              HEADING + "已转换 3 个文件，1 个文件失败\r导出视频数据失败...\r[/v/2.pmp]\rMP4 文件保存在：/out\r"
                        "MP4 文件保存在：/other");
    EXPECT_EQ(outcome.FirstOutput(), "/v/0.mp4");
}

// What may pass when a file is tried again: anything but what the file is.
TEST(BatchOutcome, RetriesTheFilesWhoseCauseMayPass) {
    using tovrane::TFailureCause;
    using tovrane::TSourceProblem;
    const struct {
        TFailureCause cause;
        TSourceProblem problem;
        bool mayPass;
    } CASES[] = {
        {TFailureCause::None, TSourceProblem::None, true},         {TFailureCause::DiskFull, TSourceProblem::None, true},
        {TFailureCause::Folder, TSourceProblem::None, true},       {TFailureCause::Busy, TSourceProblem::None, true},
        {TFailureCause::NoVideo, TSourceProblem::None, true},      {TFailureCause::Incomplete, TSourceProblem::None, true},
        {TFailureCause::Differs, TSourceProblem::None, true},      {TFailureCause::Source, TSourceProblem::Missing, true},
        {TFailureCause::Source, TSourceProblem::NotRegular, true}, {TFailureCause::Source, TSourceProblem::Unreadable, true},
        {TFailureCause::Source, TSourceProblem::FolderUnreadable, true},
        {TFailureCause::Source, TSourceProblem::NotPmp, false},    {TFailureCause::Source, TSourceProblem::Unsupported, false},
        {TFailureCause::Source, TSourceProblem::NotLocal, false},
    };
    tovrane::TBatchOutcome outcome = Batch("CSIN");
    std::vector<std::string> expected;
    for (const auto& c : CASES) {
        TFileOutcome file{.End = TFileOutcome::TEnd::Failed, .Cause = c.cause, .Problem = c.problem};
        file.Path = "/v/" + std::to_string(outcome.Files.size()) + ".pmp";
        EXPECT_EQ(file.MayPassOnRetry(), c.mayPass) << file.Path;
        if (c.mayPass) expected.push_back(file.Path);
        outcome.Files.push_back(file);
    }
    EXPECT_EQ(outcome.Retryable(), expected);
}

TEST(BatchOutcome, CountsEachEndOnce) {
    const tovrane::TBatchCounts counts = Batch("CFPIINC").Counts();
    EXPECT_EQ(counts.Converted, 2);
    EXPECT_EQ(counts.Failed, 2);
    EXPECT_EQ(counts.Interrupted, 2);
    EXPECT_EQ(counts.NotBegun, 1);
    EXPECT_EQ(counts.NotConverted(), 3);
}

// tovrane-cli ended by a signal: the files it stopped are neither failed nor
// listed, and one line says how many converted and how many not, after the
// entries and before the skipped line.
TEST(ReportWhenInterrupted, FilesNotConvertedComeAfterTheEntries) {
    EXPECT_EQ(tovrane::ReportText(Batch("CINN"), true).Text, "已中断：成功转换了 1 个文件，3 个文件未转换");
    const tovrane::TReport failed = tovrane::ReportText(Batch("SFCI"), true);
    EXPECT_TRUE(failed.IsError);
    EXPECT_EQ(failed.Text,
              HEADING + FailedEntry(1) + "已中断：成功转换了 1 个文件，1 个文件未转换\r跳过了 1 个已有 MP4 的文件");
    // A Cancel says it already.
    EXPECT_EQ(tovrane::ReportText(Batch("CI", true), true).Text, "已取消：成功转换了 1 个文件，1 个文件未转换");
}

// The English texts of the whole outcome, with their plural forms.
TEST(ReportInEnglish, WholeOutcome) {
    tovrane::InstallTranslations({"en-US"});
    const std::string empty = tovrane::ReportText(Batch("")).Text;
    const std::string oneConverted = tovrane::ReportText(Batch("CF")).Text;
    const std::string twoConverted = tovrane::ReportText(Batch("FCC")).Text;
    const std::string interrupted = tovrane::ReportText(Batch("CIN"), true).Text;
    const std::string oneInterrupted = tovrane::ReportText(Batch("CI"), true).Text;
    tovrane::InstallTranslations({"C"});

    EXPECT_EQ(empty, "No PMP files found");
    EXPECT_TRUE(oneConverted.ends_with("\r1 file converted")) << oneConverted;
    EXPECT_TRUE(twoConverted.ends_with("\r2 files converted")) << twoConverted;
    EXPECT_EQ(interrupted, "Interrupted: converted 1 file, 2 not converted");
    EXPECT_EQ(oneInterrupted, "Interrupted: converted 1 file, 1 not converted");
}

// A batch that did not check its MP4s says so in place of the checked line;
// one that converted none says neither.
TEST(ReportOfTheCheck, SaysWhetherTheMp4sWereChecked) {
    tovrane::TBatchOutcome unchecked = Batch("SC");
    unchecked.Verified = false;
    EXPECT_EQ(tovrane::ReportText(unchecked).Text, "恭喜你，成功转换了 1 个文件\rMP4 未与源文件核对\r跳过了 1 个已有 MP4 的文件");
    EXPECT_EQ(tovrane::NoticeText(unchecked).Summary, "恭喜你，成功转换了 1 个文件");
    EXPECT_EQ(tovrane::ReportText(Batch("IN"), true).Text, "已中断：成功转换了 0 个文件，2 个文件未转换");

    tovrane::InstallTranslations({"en-US"});
    const std::string english = tovrane::ReportText(unchecked).Text;
    tovrane::InstallTranslations({"C"});
    EXPECT_EQ(english, "Converted 1 file\rThe MP4s were not checked against their sources\r"
                       "Skipped 1 file whose MP4 already exists");
}

// The English texts of a cancelled batch, with their plural forms.
TEST(ReportInEnglish, CancelledBatch) {
    tovrane::InstallTranslations({"en-US"});
    const std::string oneConverted = tovrane::ReportText(Batch("CINN", true)).Text;
    const std::string threeConverted = tovrane::ReportText(Batch("CCCI", true)).Text;
    tovrane::TBatchOutcome withFailure = Batch("CFIN", true);
    const std::string entry = ErrorEntry(FailedPath(1), "Could not build the MP4");
    withFailure.Files[1].Entry = entry;
    const tovrane::TReport failed = tovrane::ReportText(withFailure);
    const tovrane::TNotice notice = tovrane::NoticeText(withFailure);
    tovrane::InstallTranslations({"C"});

    EXPECT_EQ(oneConverted, "Cancelled: converted 1 file, 3 not converted");
    EXPECT_EQ(threeConverted, "Cancelled: converted 3 files, 1 not converted");
    EXPECT_EQ(failed.Text, "Errors during conversion:\r" + entry + "Cancelled: 2 files not converted\r1 file converted");
    EXPECT_EQ(notice.Summary, "Errors during conversion");
    EXPECT_EQ(notice.Body, "1 file failed, 2 not converted");
}

}  // namespace
