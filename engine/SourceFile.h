#pragma once
// Reading a dropped file without trusting its name: a FIFO, a device or a
// folder under it is never read.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrane {

// Opens P for reading without blocking; the descriptor when it is a regular
// file (size set), otherwise -1.
int OpenSourceFile(const std::string& P, uint64_t& size);

// Why P does not open as a source file.
enum class TOpenFailure {
    None,              // it opened
    Missing,           // nothing has that name (also a dangling link)
    NotRegular,        // a folder that can be listed, a FIFO, a device, a socket
    FolderUnreadable,  // a folder that cannot be listed
    Unreadable,        // a regular file (or a name in a folder) this user may not read
};

// The same, telling why it failed; a name that is no regular file is never opened.
int OpenSourceFile(const std::string& P, uint64_t& size, TOpenFailure& failure);

// Reads exactly size bytes at offset; false on a short read or an error.
bool ReadAt(int fd, uint64_t offset, unsigned char* buffer, size_t size);

}  // namespace tovrane
