/*
 * Judges a checker run from its end and the first line of its output. A difference text is
 * translated by matching it against the checker's known forms and filling their captured numbers
 * into the translated form.
 */
#include "job/Verification.h"

#include <regex>

#include "texts/Translate.h"

#include <QtGlobal>

namespace tovrane {
namespace {

const char* const CONTEXT = "Verification";

struct TDifferenceForm {
    const char* Pattern;  // the checker's text, its numbers captured
    const char* Text;     // the same with %1, %2 for them
};

const TDifferenceForm FORMS[] = {
    {"第 ([0-9]+) 帧视频不同", QT_TRANSLATE_NOOP("Verification", "第 %1 帧视频不同")},
    {"音频流 ([0-9]+) 第 ([0-9]+) 帧不同", QT_TRANSLATE_NOOP("Verification", "音频流 %1 第 %2 帧不同")},
    {"缺少音频流 ([0-9]+)", QT_TRANSLATE_NOOP("Verification", "缺少音频流 %1")},
    {"视频帧数不同", QT_TRANSLATE_NOOP("Verification", "视频帧数不同")},
};

}  // namespace

TVerification JudgeVerification(const TToolEnd& end, const std::string& firstLine) {
    // A run that did not exit, or that exited 1 with no line, keeps the default Failed verdict.
    if (end.Kind != TToolEnd::TKind::Exited) return {};
    if (end.Code == 0) return {TVerification::TVerdict::Identical, ""};
    if (end.Code == 1 && !firstLine.empty()) return {TVerification::TVerdict::Different, DifferenceText(firstLine)};
    return {};
}

std::string DifferenceText(const std::string& difference) {
    for (const TDifferenceForm& form : FORMS) {
        std::smatch numbers;
        // regex_match needs the whole line to fit the form, so extra text falls through to the
        // next form, or in the end to the line as it is.
        if (!std::regex_match(difference, numbers, std::regex(form.Pattern))) continue;
        std::vector<std::string> arguments;
        for (size_t i = 1; i < numbers.size(); ++i) arguments.push_back(numbers[i].str());
        return Filled(Translated(CONTEXT, form.Text), arguments);
    }
    return difference;
}

}  // namespace tovrane
