/*
 * Counts the tools running in the process against a shared limit. A TToolSlot waits under the
 * mutex until Running is below Limit, then takes a place, and its destructor gives the place back
 * and wakes one waiter.
 */
#include "tools/ToolSlots.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>

namespace tovrane {
namespace {

constexpr auto SLICE = std::chrono::milliseconds(100);

struct TSlots {
    std::mutex Lock;
    std::condition_variable Freed;
    // Set to CpuCount() when Slots() is first called.
    int Limit = CpuCount();
    int Running = 0;
};

TSlots& Slots() {
    static TSlots slots;
    return slots;
}

}  // namespace

int CpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

void SetToolLimit(int limit) {
    TSlots& slots = Slots();
    {
        const std::lock_guard lock(slots.Lock);
        slots.Limit = limit > 0 ? limit : 1;
    }
    // notify_all, because a raised limit can free several places at once.
    slots.Freed.notify_all();
}

TToolSlot::TToolSlot(const std::function<bool()>& stop) {
    TSlots& slots = Slots();
    std::unique_lock lock(slots.Lock);
    while (slots.Running >= slots.Limit) {
        if (stop()) return;
        slots.Freed.wait_for(lock, SLICE);
    }
    // stop is checked once more after a place frees, so a stopped caller never takes it.
    if (stop()) return;
    ++slots.Running;
    held_ = true;
}

TToolSlot::~TToolSlot() {
    if (!held_) return;
    TSlots& slots = Slots();
    {
        const std::lock_guard lock(slots.Lock);
        --slots.Running;
    }
    slots.Freed.notify_one();
}

}  // namespace tovrane
