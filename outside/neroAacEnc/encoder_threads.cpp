#include "encoder_threads.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace outside {
namespace {

int usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

// The budget in the environment; 0 when there is none or it is no number from 1 to 64.
int budget() {
    const char* text = std::getenv(ENCODER_THREADS_VARIABLE);
    if (!text || !*text || std::string(text).find_first_not_of("0123456789") != std::string::npos ||
        std::string(text).size() > 2)
        return 0;
    const int value = std::atoi(text);
    return value >= 1 && value <= MOST_ENCODER_THREADS ? value : 0;
}

}  // namespace

int encoder_threads() {
    const int cpus = std::min(usable_cpus(), MOST_ENCODER_THREADS);
    const int limit = budget();
    return limit > 0 ? std::min(cpus, limit) : cpus;
}

}  // namespace outside
