#pragma once
// What kind of file a name is, and the file operations the pipeline judges
// and cleans up with.

#include <cstdint>
#include <string>
#include <vector>

namespace tovrane {

// The name ends in ".pmp" or ".mp4", letters in either case: the kind of file
// a folder's file is taken for, and an input that is named like its output.
bool IsPmpName(const std::string& name);
bool IsMp4Name(const std::string& name);

// A regular file (or a link to one) of that name exists; a folder does not count.
bool FileExists(const std::string& path);

// The name opens for reading without blocking, is a regular file and its size
// is not 0; anything else (a FIFO, a device, a name that cannot be opened)
// counts as empty.
bool FileNonEmpty(const std::string& path);

// Both of the above: a stage's output, or a result, that is there.
bool FileReady(const std::string& path);
// The same for name in the folder open as folderFd, never through a link.
bool FileReadyAt(int folderFd, const std::string& name);
// Whether a regular file (not a link) of that name is in the folder.
bool FileExistsAt(int folderFd, const std::string& name);

// The sizes of the regular files among names in the folder open as
// folderFd, summed, never through a link; any other name counts 0.
uint64_t TotalFileSizeAt(int folderFd, const std::vector<std::string>& names);

// Whether files can be made in a folder. ReadOnly: it exists but refuses
// them, by its permissions or by a read-only mount (which root's write
// permission does not see). Missing: no folder has that name.
enum class TFolderAccess { Writable, ReadOnly, Missing };
TFolderAccess FolderAccess(const std::string& folder);

// The folder can be listed by this user.
bool FolderListable(const std::string& folder);

// Gives the file to (never what a link there points to) the modification
// time of from, to the nanosecond; false when that fails.
bool CopyModificationTime(const std::string& from, const std::string& to);

}  // namespace tovrane
