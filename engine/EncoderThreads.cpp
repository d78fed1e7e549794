/*
 * Gives each encoder run a thread count for its environment: the CPUs divided among the runs alive
 * when it starts, clamped to between 1 and MOST_ENCODER_THREADS.
 */
#include "EncoderThreads.h"

#include <algorithm>
#include <atomic>

#include "ToolSlots.h"

namespace tovrane {
namespace {

std::atomic<int> g_running{0};

}  // namespace

TEncoderRun::TEncoderRun() {
    const int running = ++g_running;
    // With 8 CPUs and a third run starting, 8 / 3 gives 2; runs already going keep their counts.
    threads_ = std::clamp(CpuCount() / running, 1, MOST_ENCODER_THREADS);
}

TEncoderRun::~TEncoderRun() {
    --g_running;
}

std::string TEncoderRun::Environment() const {
    return std::string(ENCODER_THREADS_VARIABLE) + "=" + std::to_string(threads_);
}

}  // namespace tovrane
