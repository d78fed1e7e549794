#pragma once
// How many tools run at once in this process, over every job and stream.

#include <functional>

namespace tovrane {

// The CPUs this process may run on (sched_getaffinity), at least 1.
int CpuCount();

// At most limit tools at once from now on (at least 1); CpuCount() until set.
void SetToolLimit(int limit);

// One running tool's place; held from construction to destruction.
class TToolSlot {
public:
    // Waits for a free place, looking at stop() every 100 ms; gives up
    // (Held() is false) once stop() is true.
    explicit TToolSlot(const std::function<bool()>& stop);
    ~TToolSlot();
    TToolSlot(const TToolSlot&) = delete;
    TToolSlot& operator=(const TToolSlot&) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
};

}  // namespace tovrane
