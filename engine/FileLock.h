#pragma once
// The side file that lets one process at a time convert an input.

#include <string>

namespace tovrane {

class TFileLock {
public:
    enum class TState {
        Held,         // this object holds the lock
        Busy,         // another conversion holds it
        Unavailable,  // no lock could be taken here (read-only folder, no locking on the share...)
    };

    // Takes an exclusive lock on path without waiting: creates the file (never
    // through a link), locks it and checks that it is still the file of that name.
    explicit TFileLock(const std::string& path);
    // Removes the file and lets go of the lock, when held.
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    TState State() const { return state_; }

private:
    std::string path_;
    int fd_ = -1;
    TState state_ = TState::Unavailable;
};

}  // namespace tovrane
