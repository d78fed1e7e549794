// The checker's output and end as the engine reads them: its standard output
// alone reaches the caller, and its exit status and first line give the verdict.

#include <gtest/gtest.h>

#include "texts/Language.h"
#include "tools/RunAndWait.h"
#include "tools/ToolOutput.h"
#include "job/Verification.h"

namespace {

using tovrane::TToolEnd;
using tovrane::TVerification;
using TKind = TToolEnd::TKind;
using TVerdict = TVerification::TVerdict;

TEST(ToolOutput, HoldsTheToolsStandardOutputAlone) {
    const tovrane::TToolOutput output;
    TToolEnd end;
    // The shell writes two lines to standard output and one to standard error. Only the first line
    // of standard output must reach FirstLine, through the descriptor passed last.
    ASSERT_TRUE(tovrane::RunAndWait("/bin/sh", {"-c", "echo 'first line'; echo second; echo error >&2"}, end,
                                    tovrane::TOnTerminate::LeaveRunning, tovrane::TEvents::Handle, nullptr, {}, {},
                                    -1, output.Descriptor()));
    EXPECT_EQ(end.Kind, TKind::Exited);
    EXPECT_EQ(output.FirstLine(), "first line");

    // Without a descriptor the output goes nowhere.
    const tovrane::TToolOutput unused;
    ASSERT_TRUE(tovrane::RunAndWait("/bin/sh", {"-c", "echo lost"}, end));
    EXPECT_EQ(unused.FirstLine(), "");
}

// Only exit 0 gives Identical. Exit 1 gives Different only with a nonempty first line, which
// becomes the Difference. Exit 1 with an empty line, any other exit code even with a line, and a
// signal all give Failed with no Difference.
TEST(Verification, ExitStatusAndFirstLineGiveTheVerdict) {
    const struct {
        TToolEnd end;
        std::string line;
        TVerdict verdict;
        std::string difference;
    } CASES[] = {
        {{TKind::Exited, 0}, "", TVerdict::Identical, ""},
        {{TKind::Exited, 1}, "第 12 帧视频不同", TVerdict::Different, "第 12 帧视频不同"},
        {{TKind::Exited, 1}, "", TVerdict::Failed, ""},
        {{TKind::Exited, 2}, "", TVerdict::Failed, ""},
        {{TKind::Exited, 4}, "第 12 帧视频不同", TVerdict::Failed, ""},
        {{TKind::Signalled, 9}, "", TVerdict::Failed, ""},
    };
    for (const auto& c : CASES) {
        const TVerification verification = tovrane::JudgeVerification(c.end, c.line);
        EXPECT_EQ(verification.Verdict, c.verdict) << c.end.Code << " " << c.line;
        EXPECT_EQ(verification.Difference, c.difference) << c.end.Code << " " << c.line;
    }
}

TEST(Verification, DifferencesInEnglish) {
    tovrane::InstallTranslations({"en-US"});
    // The English texts are taken first, and C is put back before any comparison, so later tests
    // run with the default texts.
    const std::vector<std::string> english = {
        tovrane::DifferenceText("第 12 帧视频不同"), tovrane::DifferenceText("音频流 1 第 300 帧不同"),
        tovrane::DifferenceText("缺少音频流 2"), tovrane::DifferenceText("视频帧数不同"),
        tovrane::DifferenceText("another text")};
    tovrane::InstallTranslations({"C"});
    // Known differences are recast with their numbers kept (12; 1 and 300; 2). A text of no known
    // form comes through unchanged.
    EXPECT_EQ(english, (std::vector<std::string>{"video frame 12", "audio stream 1, frame 300",
                                                 "audio stream 2 is missing", "another number of video frames",
                                                 "another text"}));
    // Under C the text is returned as the checker wrote it.
    EXPECT_EQ(tovrane::DifferenceText("音频流 1 第 300 帧不同"), "音频流 1 第 300 帧不同");
}

}  // namespace
