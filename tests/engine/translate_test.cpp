// Filling the numbered places of a translated text with byte strings.

#include <gtest/gtest.h>

#include "batch/Batch.h"
#include "texts/Language.h"
#include "job/StepTexts.h"
#include "batch/TimeLeft.h"
#include "texts/Translate.h"

using tovrane::Filled;
using TPhase = tovrane::TFileState::TPhase;

namespace {

// A file in phase, at stage where it has one.
tovrane::TFileState At(TPhase phase, std::optional<tovrane::TStage> stage = std::nullopt) {
    tovrane::TFileState state;
    state.Phase = phase;
    state.Stage = stage;
    return state;
}

}  // namespace

TEST(FilledTest, ReplacesEachPlaceOnceWithItsArgument) {
    const struct {
        std::string text;
        std::vector<std::string> arguments;
        std::string filled;
    } CASES[] = {
        {"进度：%1 (%2/%3)", {"clip.pmp", "1", "2"}, "进度：clip.pmp (1/2)"},
        {"File: %1 (%2/%3)", {"%2 %3.pmp", "1", "2"}, "File: %2 %3.pmp (1/2)"},  // never scanned again
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"缺少 \"%1\"", {"/a\xff/b"}, "缺少 \"/a\xff/b\""},                     // bytes stay bytes
        {"%1%", {"x"}, "x%"},
        {"100% of %1, %4 kept", {"it"}, "100% of it, %4 kept"},                  // no argument: left as it is
    };
    for (const auto& c : CASES) EXPECT_EQ(Filled(c.text, c.arguments), c.filled) << c.text;
}

// The running texts of a batch in English: steps without their prefix, the
// count of files done, the time left with its plural forms.
TEST(RunningTextsTest, English) {
    tovrane::InstallTranslations({"en-US"});
    const std::vector<std::pair<std::string, std::string>> CASES = {
        {tovrane::ProgressText("/v/clip.pmp", 3, 6), "File: clip.pmp (3/6)"},
        {tovrane::BareStepText(At(TPhase::Running, tovrane::TStage::Encode)), "encoding the audio"},
        {tovrane::BareStepText(At(TPhase::WaitingForRoom)), "waiting for disk space"},
        {tovrane::BareStepText(At(TPhase::Running)), ""},
        {tovrane::DoneCountText(2, 6), "Progress: 2 of 6 done"},
        {tovrane::TimeLeftText(30), "Less than a minute left"},
        {tovrane::TimeLeftText(60), "About 1 minute left"},
        {tovrane::TimeLeftText(600), "About 10 minutes left"},
        {tovrane::TimeLeftText(2 * 3600 + 5 * 60), "About 2 h 5 min left"},
    };
    std::vector<std::string> shown;
    for (const auto& c : CASES) shown.push_back(c.first);
    tovrane::InstallTranslations({"C"});
    for (size_t i = 0; i < CASES.size(); ++i) EXPECT_EQ(shown[i], CASES[i].second);
    EXPECT_EQ(tovrane::BareStepText(At(TPhase::Running, tovrane::TStage::Mux)), "合成MP4");
    EXPECT_EQ(tovrane::DoneCountText(2, 6), "进度：已完成 2/6");
}
