#include "SourceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTests.h"
#include "read_at.h"

namespace tovrane {

int OpenSourceFile(const std::string& P, uint64_t& size) {
    // Non-blocking, so a FIFO or a device under that name cannot hang the batch.
    const int fd = open(P.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(info.st_size);
    return fd;
}

int OpenSourceFile(const std::string& P, uint64_t& size, TOpenFailure& failure) {
    failure = TOpenFailure::None;
    struct stat info;
    if (stat(P.c_str(), &info) != 0) {
        // A folder on the way that may not be searched hides the file from this user.
        failure = errno == EACCES ? TOpenFailure::Unreadable : TOpenFailure::Missing;
        return -1;
    }
    if (S_ISDIR(info.st_mode)) {
        failure = FolderListable(P) ? TOpenFailure::NotRegular : TOpenFailure::FolderUnreadable;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        failure = TOpenFailure::NotRegular;
        return -1;
    }
    const int fd = OpenSourceFile(P, size);
    if (fd >= 0) return fd;
    // Not readable by this user, or gone or swapped for something else since the look at it.
    if (stat(P.c_str(), &info) != 0) failure = TOpenFailure::Missing;
    else failure = S_ISREG(info.st_mode) ? TOpenFailure::Unreadable : TOpenFailure::NotRegular;
    return -1;
}

bool ReadAt(int fd, uint64_t offset, unsigned char* buffer, size_t size) {
    return bytes::read_at(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

}  // namespace tovrane
