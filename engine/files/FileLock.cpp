#include "files/FileLock.h"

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

constexpr int OPEN_FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A link planted at the name, or a file of another user there: never
// followed, locked or removed, and the input counts as busy.
bool Foreign(const std::string& path) {
    struct stat named;
    return lstat(path.c_str(), &named) == 0 && (S_ISLNK(named.st_mode) || named.st_uid != geteuid());
}

bool SameFile(int fd, const std::string& path) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && S_ISREG(open.st_mode) &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Whether a conversion holds the file of that name; Gone when the name is
// gone by now, so the caller tries again.
enum class TNamed { Held, NotHeld, Gone };
TNamed WhoHolds(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | OPEN_FLAGS);
    if (fd < 0) return errno == ENOENT ? TNamed::Gone : TNamed::NotHeld;
    TNamed named = TNamed::NotHeld;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) named = errno == EWOULDBLOCK ? TNamed::Held : TNamed::NotHeld;
    else if (!SameFile(fd, path)) named = TNamed::Gone;
    close(fd);
    return named;
}

}  // namespace

TFileLock::TFileLock(const std::string& path, TCreate create) : path_(path) {
    const int exclusive = create == TCreate::OnlyNew ? O_EXCL : 0;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | exclusive | OPEN_FLAGS, 0666);
        if (fd < 0 && (errno == EEXIST || errno == ELOOP) && Foreign(path)) {
            state_ = TState::Busy;
            return;
        }
        if (fd < 0 && exclusive && errno == EEXIST) {
            // Not ours to lock or remove: only whether a conversion holds it counts.
            const TNamed named = WhoHolds(path);
            if (named == TNamed::Gone) continue;
            state_ = named == TNamed::Held ? TState::Busy : TState::Taken;
            return;
        }
        if (fd < 0) return;
        struct stat opened;
        if (fstat(fd, &opened) != 0 || opened.st_uid != geteuid()) {
            close(fd);
            state_ = TState::Busy;
            return;
        }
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
