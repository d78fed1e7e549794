#pragma once
// The side file that lets one process at a time convert an input.

#include <string>

namespace tovrane {

class TFileLock {
public:
    enum class TState {
        Held,         // this object holds the lock
        Busy,         // another conversion holds it
        Taken,        // OnlyNew: a file that no conversion holds has that name
        Unavailable,  // no lock could be taken here (read-only folder, no locking on the share...)
    };
    enum class TCreate {
        Reuse,    // a file an earlier run left under that name is locked and removed like a new one
        OnlyNew,  // the file is made only where nothing has that name; nothing there before is removed
    };

    // Takes an exclusive lock on path without waiting: creates the file (never
    // through a link), locks it and checks that it is still the file of that
    // name. A link or another user's file at path makes it Busy, untouched.
    explicit TFileLock(const std::string& path, TCreate create = TCreate::Reuse);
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
