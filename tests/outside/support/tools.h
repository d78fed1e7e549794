#pragma once
// The programs under test and the media tools, as configured.

#include <string>

#include "run_process.h"

namespace outside_test {

extern const std::string MP4BOX;
extern const std::string NERO_AAC_ENC;
// The encoder built without pre-roll, and with its second segment failing.
extern const std::string NERO_WITHOUT_PREROLL;
extern const std::string NERO_FAILING_SEGMENT;
extern const std::string FFMPEG;
extern const std::string FFPROBE;
extern const std::string X264;
extern const std::string LAME;
extern const std::string GST_LAUNCH;
extern const std::string FAAD;

// The CPUs this process may use (sched_getaffinity): the encoder's segments at most.
int usable_cpus();

// How a program under test runs: its messages (standard error; it writes
// nothing else) in Result::out.
inline const testproc::Options UNDER_TEST{.err = testproc::Stderr::IntoOut};

}  // namespace outside_test
