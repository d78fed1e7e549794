#pragma once
// tovrane-cli --verify: each PMP file's MP4, where a conversion would have
// written it, checked against it; nothing is converted.

#include <string>
#include <vector>

// Prints for each file "P: " and "一致", the first difference, "没有 MP4" or
// "无法核对" (the checker could not judge); outputs[i] is files[i]'s MP4 (an
// incomplete source's "NAME.incomplete.mp4" beside it is checked instead).
// MP3 audio is taken as encoded again unless keepMp3. Returns the exit
// status: 0 when every MP4 holds its source, 1 otherwise, 130 when the
// program was ended.
int VerifyOutputs(const std::vector<std::string>& files, const std::vector<std::string>& outputs, bool keepMp3,
                  const std::string& appDir);
