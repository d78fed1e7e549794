#pragma once
// The programs under test and the media tools, as configured.

#include <string>

#include "run_process.h"

namespace outside_test {

extern const std::string MP4BOX;
extern const std::string NERO_AAC_ENC;
extern const std::string FFMPEG;
extern const std::string FFPROBE;
extern const std::string X264;
extern const std::string LAME;
extern const std::string GST_LAUNCH;

// How a program under test runs: its messages (standard error; it writes
// nothing else) in Result::out.
inline const testproc::Options UNDER_TEST{.err = testproc::Stderr::IntoOut};

}  // namespace outside_test
