#pragma once
// The texts that tell which file is converted and which of its steps runs,
// in the installed language.

#include <cstddef>
#include <string>

namespace tovrane {

enum class TStep {
    Begin,           // the file is next; no step yet
    WaitingForRoom,  // the file waits for free space before it begins
    Split,
    Compress,
    Mux,
};

// "进度：clip.pmp (3/6)": the file name part of P, its number (from 1) and the total.
std::string ProgressText(const std::string& P, size_t number, size_t total);
// "处理：压缩音频数据"; "处理：" for Begin.
std::string StepText(TStep step);
// The step without the "处理：" prefix; empty for Begin.
std::string BareStepText(TStep step);
// One running file among several: "clip.pmp (3/6) 压缩音频数据".
std::string RunningLineText(const std::string& P, size_t number, size_t total, TStep step);
// Several files running: "进度：已完成 2/6", with the files that have ended.
std::string DoneCountText(size_t ended, size_t total);

}  // namespace tovrane
