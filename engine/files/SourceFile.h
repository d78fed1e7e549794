#pragma once
// Reading a dropped file without trusting its name: a FIFO, a device or a
// folder under it is never read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pmp_rules.h"

namespace tovrane {

using TPmpHeader = quorvil::pmp::TPmpHeader;

// Opens P for reading without blocking; the descriptor when it is a regular
// file (size set), otherwise -1 (also for a path no system call takes whole).
int OpenSourceFile(const std::string& P, uint64_t& size);

// Reads exactly size bytes at offset; false on a short read or an error.
bool ReadAt(int fd, uint64_t offset, unsigned char* buffer, size_t size);

// The PMP header at the start of fd, judged as the split judges it.
TPmpHeader ReadPmpHeader(int fd);
// The same for the file P (size set when it is a regular file); a name that
// is no regular file has no header.
TPmpHeader ReadPmpHeader(const std::string& P, uint64_t& size);

}  // namespace tovrane
