#include "FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrane {
namespace {

// A holder that finishes removes the file; a run that opened it just before
// then locks a file no longer named, and tries again.
constexpr int ATTEMPTS = 5;

bool SameFile(int fd, const std::string& path) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && S_ISREG(open.st_mode) &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

TFileLock::TFileLock(const std::string& path) : path_(path) {
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) return;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK) state_ = TState::Busy;
            return;
        }
        if (SameFile(fd, path)) {
            fd_ = fd;
            state_ = TState::Held;
            return;
        }
        close(fd);
    }
}

TFileLock::~TFileLock() {
    if (state_ != TState::Held) return;
    unlink(path_.c_str());
    close(fd_);
}

}  // namespace tovrane
