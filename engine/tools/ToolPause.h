#pragma once
// Pausing a set of tools: their process groups stopped and continued
// together, and a clock that stands still while they are stopped.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <sys/types.h>

namespace tovrane {

class TToolPause {
public:
    using TClock = std::chrono::steady_clock;

    // SIGSTOP to every group that runs; a group that starts meanwhile is stopped at once.
    void Pause();
    // SIGCONT to them, and whoever waits goes on.
    void Resume();
    bool Paused() const;
    // Returns once not paused, or false as soon as stop() is true (looked at every 100 ms).
    bool WaitUntilResumed(const std::function<bool()>& stop);

    // The process group led by pid runs from now until Ended (called before it is reaped).
    void Started(pid_t pid);
    void Ended(pid_t pid);

    // Time that stands still while paused: the clock of what the tools do.
    TClock::time_point Now() const;

private:
    mutable std::mutex lock_;
    std::condition_variable resumed_;
    std::set<pid_t> groups_;
    bool paused_ = false;
    TClock::time_point pausedAt_{};
    TClock::duration pausedFor_{};
};

}  // namespace tovrane
