#include "FileTests.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrane {

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileNonEmpty(const std::string& path) {
    // Non-blocking, so a name swapped for a FIFO since the existence test cannot hang.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    const bool nonEmpty = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    close(fd);
    return nonEmpty;
}

bool FileReady(const std::string& path) { return FileExists(path) && FileNonEmpty(path); }

bool NameFree(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

uint64_t TotalFileSize(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const auto& path : paths) {
        struct stat info;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) total += static_cast<uint64_t>(info.st_size);
    }
    return total;
}

void RemoveFile(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        unlink(path.c_str());
}

bool MoveFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyModificationTime(const std::string& from, const std::string& to) {
    struct stat info;
    if (stat(from.c_str(), &info) != 0) return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    return utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace tovrane
