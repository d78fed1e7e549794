/*
 * Tracks the process groups of running tools under one mutex, stops or continues them all
 * together, and keeps a clock that leaves out every paused stretch. Child registers its group with
 * Started on construction and calls Ended before reaping it.
 */
#include "tools/ToolPause.h"

#include <csignal>

namespace tovrane {
namespace {

constexpr auto SLICE = std::chrono::milliseconds(100);

}  // namespace

void TToolPause::Pause() {
    const std::lock_guard lock(lock_);
    if (paused_) return;
    paused_ = true;
    pausedAt_ = TClock::now();
    for (pid_t group : groups_) kill(-group, SIGSTOP);
}

void TToolPause::Resume() {
    {
        const std::lock_guard lock(lock_);
        if (!paused_) return;
        paused_ = false;
        // Each pause adds its length: paused at 10 s and resumed at 13 s adds 3 s.
        pausedFor_ += TClock::now() - pausedAt_;
        for (pid_t group : groups_) kill(-group, SIGCONT);
    }
    resumed_.notify_all();
}

bool TToolPause::Paused() const {
    const std::lock_guard lock(lock_);
    return paused_;
}

bool TToolPause::WaitUntilResumed(const std::function<bool()>& stop) {
    std::unique_lock lock(lock_);
    while (paused_) {
        if (stop()) return false;
        resumed_.wait_for(lock, SLICE);
    }
    return !stop();
}

void TToolPause::Started(pid_t pid) {
    const std::lock_guard lock(lock_);
    groups_.insert(pid);
    if (paused_) kill(-pid, SIGSTOP);
}

void TToolPause::Ended(pid_t pid) {
    const std::lock_guard lock(lock_);
    groups_.erase(pid);
}

TToolPause::TClock::time_point TToolPause::Now() const {
    const std::lock_guard lock(lock_);
    // While paused, time stands at pausedAt_; with pausedFor_ 3 s and now 20 s, the result is 17
    // s.
    return (paused_ ? pausedAt_ : TClock::now()) - pausedFor_;
}

}  // namespace tovrane
