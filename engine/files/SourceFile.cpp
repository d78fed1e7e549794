/*
 * Opens a source only once fstat on the descriptor itself shows a regular file, then reads exact
 * blocks at fixed offsets. The header readers build on OpenSourceFile and ReadAt.
 */
#include "files/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/Paths.h"
#include "read_at.h"

namespace tovrane {

int OpenSourceFile(const std::string& P, uint64_t& size) {
    if (!FitsSystemCalls(P)) return -1;
    // Non-blocking, so a FIFO or a device under that name cannot hang the batch.
    const int fd = open(P.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    // Testing the open descriptor rather than the name judges the very file that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(info.st_size);
    return fd;
}

bool ReadAt(int fd, uint64_t offset, unsigned char* buffer, size_t size) {
    return bytes::read_at(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

TPmpHeader ReadPmpHeader(int fd) {
    unsigned char header[quorvil::pmp::HEADER_SIZE];
    const bool whole = ReadAt(fd, 0, header, sizeof header);
    // A short read passes a length of 0 instead of a partly filled buffer.
    return quorvil::pmp::read_header(header, whole ? sizeof header : 0);
}

TPmpHeader ReadPmpHeader(const std::string& P, uint64_t& size) {
    const int fd = OpenSourceFile(P, size);
    // A default header stands for a name that cannot be opened as a regular file; size then stays
    // as the caller set it.
    if (fd < 0) return {};
    const TPmpHeader header = ReadPmpHeader(fd);
    close(fd);
    return header;
}

}  // namespace tovrane
