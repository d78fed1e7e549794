#pragma once
// How many encoders run side by side: the CPUs this process may use
// (sched_getaffinity), capped by TOVRANE_ENCODER_THREADS (1 to 64) when it
// holds such a number, and never more than 64.

namespace outside {

inline constexpr const char* ENCODER_THREADS_VARIABLE = "TOVRANE_ENCODER_THREADS";
inline constexpr int MOST_ENCODER_THREADS = 64;

int encoder_threads();

}  // namespace outside
