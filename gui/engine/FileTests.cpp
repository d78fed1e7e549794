#include "FileTests.h"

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
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    const bool nonEmpty = fstat(fd, &info) == 0 && info.st_size > 0;
    close(fd);
    return nonEmpty;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

bool MoveFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace tovrane
