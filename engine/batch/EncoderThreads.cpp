/*
 * Shares the CPUs among AAC encoders through two process-wide counters: encoders running now, and
 * encodes still expected by files already begun. An encoder that starts divides the CPU count by
 * the larger of the two, so files reaching their encodes together do not each take every CPU.
 */
#include "batch/EncoderThreads.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "tools/ToolSlots.h"

namespace tovrane {
namespace {

std::atomic<int> g_running{0};
std::atomic<int> g_ahead{0};

// The user's cap from this process's environment; MOST_ENCODER_THREADS
// when it holds no number from 1 to 64.
int UserCap() {
    const char* text = std::getenv(ENCODER_THREADS_VARIABLE);
    if (!text) return MOST_ENCODER_THREADS;
    const std::string value(text);
    // Only one or two digits pass; "0" or "00" yields 0 and falls back below, "100" or "8x" falls
    // back here.
    if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos)
        return MOST_ENCODER_THREADS;
    const int number = std::stoi(value);
    return number >= 1 ? number : MOST_ENCODER_THREADS;
}

}  // namespace

TEncodesAhead::~TEncodesAhead() {
    Expect(0);
}

void TEncodesAhead::Expect(int count) {
    // The exchange returns the previous count, so the global total moves by the difference:
    // Expect(3) then Expect(1) adds 3, then takes 2.
    g_ahead += count - left_.exchange(count);
}

void TEncodesAhead::OneEnded() {
    int left = left_;
    // Lowers the count only while it is above zero, so extra OneEnded calls leave the global total
    // untouched.
    while (left > 0 && !left_.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 0) --g_ahead;
}

TEncoderRun::TEncoderRun() {
    const int running = std::max(++g_running, g_ahead.load());
    // Example: 16 CPUs, this encoder making 2 running, 4 encodes ahead: 16 / 4 gives 4 threads.
    threads_ = std::clamp(CpuCount() / running, 1, std::min(UserCap(), MOST_ENCODER_THREADS));
}

TEncoderRun::~TEncoderRun() {
    --g_running;
}

std::string TEncoderRun::Environment() const {
    return std::string(ENCODER_THREADS_VARIABLE) + "=" + std::to_string(threads_);
}

}  // namespace tovrane
