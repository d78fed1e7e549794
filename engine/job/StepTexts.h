#pragma once
// The texts that tell which file is converted and which of its stages runs,
// in the installed language.

#include <cstddef>
#include <string>

#include "job/Stage.h"

namespace tovrane {

struct TFileOutcome;
struct TFileState;

// "进度：clip.pmp (3/6)": the file name part of P, its number (from 1) and the total.
std::string ProgressText(const std::string& P, size_t number, size_t total);
// "处理：压缩音频数据" for a file at that stage; "处理：等待磁盘空间" while it
// waits for room; "处理：" before its first stage.
std::string StepText(const TFileState& state);
// The same without the "处理：" prefix; empty before the first stage.
std::string BareStepText(const TFileState& state);
// Several files running: "进度：已完成 2/6", with the files that have ended.
std::string DoneCountText(size_t ended, size_t total);
// A failed file's message: "合成MP4失败...", "不是 PMP 文件", "磁盘空间不足：/v" ...
std::string FailureMessage(const TFileOutcome& outcome);
// What failures of the outcome's kind have in common, for a group of them:
// "合成MP4失败...", "不是 PMP 文件", "磁盘空间不足" ...
std::string FailureKindText(const TFileOutcome& outcome);
// What the message says of this file alone: "/v", "只转换了 3/9 帧，已保存为
// clip.incomplete.mp4" ...; empty where it says nothing of its own.
std::string FailureDetailText(const TFileOutcome& outcome);

}  // namespace tovrane
