#pragma once
// Reading a block at an offset of a file descriptor without moving its
// position, for the engine's look at a source and MP4Box's readers.
// Standard library and POSIX only.

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <sys/types.h>
#include <unistd.h>

namespace bytes {

// Reads up to SIZE bytes at OFFSET, with as many preads as the kernel needs
// (an interrupted one is tried again); fewer than SIZE only where the file
// ends. -1 on an error, errno telling which.
inline ssize_t read_at(int fd, void* data, size_t size, uint64_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t result =
            pread(fd, static_cast<unsigned char*>(data) + got, size - got, static_cast<off_t>(offset + got));
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) return -1;
        if (result == 0) break;
        got += static_cast<size_t>(result);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace bytes
