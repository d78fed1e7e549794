#pragma once
// What a run of the checker (tovrane-verify) found about an MP4 and its source.

#include <string>

#include "tools/RunAndWait.h"

namespace tovrane {

struct TVerification {
    enum class TVerdict {
        Identical,  // exit status 0
        Different,  // exit status 1 with the first difference on its output
        Failed,     // any other end: the checker could not judge
    };
    TVerdict Verdict = TVerdict::Failed;
    // Different: the first difference, in the installed language.
    std::string Difference;
};

// From how the checker ended and the first line of its standard output.
TVerification JudgeVerification(const TToolEnd& end, const std::string& firstLine);

// The checker's text of a difference ("第 N 帧视频不同", "音频流 n 第 N 帧不同",
// "缺少音频流 n", "视频帧数不同") in the installed language; another text as it is.
std::string DifferenceText(const std::string& difference);

}  // namespace tovrane
