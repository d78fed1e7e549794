#pragma once
// The file operations the pipeline judges and cleans up with.

#include <cstdint>
#include <string>
#include <vector>

namespace tovrane {

// A regular file (or a link to one) of that name exists; a folder does not count.
bool FileExists(const std::string& path);

// The name opens for reading without blocking, is a regular file and its size
// is not 0; anything else (a FIFO, a device, a name that cannot be opened)
// counts as empty.
bool FileNonEmpty(const std::string& path);

// Both of the above: a stage's output, or a result, that is there.
bool FileReady(const std::string& path);

// Nothing at all, not even a dangling link, has that name.
bool NameFree(const std::string& path);

// The sizes of the regular files among paths, summed; any other name counts 0.
uint64_t TotalFileSize(const std::vector<std::string>& paths);

// Removes a regular file or a link (never what it points to); folders, FIFOs,
// devices and the like are left alone, and failures ignored.
void RemoveFile(const std::string& path);

// Moves from onto to, replacing a file named to; false when that fails.
bool MoveFile(const std::string& from, const std::string& to);

// Gives the file to (never what a link there points to) the modification
// time of from, to the nanosecond; false when that fails.
bool CopyModificationTime(const std::string& from, const std::string& to);

}  // namespace tovrane
