/*
 * Classifies names by their extension and tests files and folders with stat-family calls. The
 * ...At forms take an open folder descriptor and go through RegularAt, which refuses links, while
 * the path forms follow them. FileReady chains the existence test with a non-blocking open, so its
 * two answers can come from different moments in the file's life.
 */
#include "files/FileTests.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "files/SourceFile.h"
#include "name_suffix.h"

namespace tovrane {
namespace {

// A regular file in folderFd by that name, never through a link; its size set.
bool RegularAt(int folderFd, const std::string& name, uint64_t& size) {
    struct stat info;
    // AT_SYMLINK_NOFOLLOW makes a link count as not regular, even one that points at a regular
    // file.
    if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

}  // namespace

bool IsPmpName(const std::string& name) { return bytes::ends_with_no_case(name, ".pmp"); }

bool IsMp4Name(const std::string& name) { return bytes::ends_with_no_case(name, ".mp4"); }

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileNonEmpty(const std::string& path) {
    // Opened as a source, so a name swapped for a FIFO since the existence test cannot hang.
    uint64_t size = 0;
    const int fd = OpenSourceFile(path, size);
    if (fd < 0) return false;
    close(fd);
    return size > 0;
}

bool FileReady(const std::string& path) { return FileExists(path) && FileNonEmpty(path); }

bool FileReadyAt(int folderFd, const std::string& name) {
    uint64_t size = 0;
    return RegularAt(folderFd, name, size) && size > 0;
}

bool FileExistsAt(int folderFd, const std::string& name) {
    uint64_t size = 0;
    return RegularAt(folderFd, name, size);
}

uint64_t TotalFileSizeAt(int folderFd, const std::vector<std::string>& names) {
    uint64_t total = 0;
    for (const auto& name : names) {
        uint64_t size = 0;
        // A missing name, a link or a folder adds nothing, so the sum covers only the regular
        // files there now.
        if (RegularAt(folderFd, name, size)) total += size;
    }
    return total;
}

TFolderAccess FolderAccess(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return TFolderAccess::Missing;
    struct statvfs mount;
    // A failing statvfs counts as a writable mount, and access then decides alone.
    const bool readOnlyMount = statvfs(folder.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0;
    return readOnlyMount || access(folder.c_str(), W_OK) != 0 ? TFolderAccess::ReadOnly : TFolderAccess::Writable;
}

bool FolderListable(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return false;
    closedir(listing);
    return true;
}

bool CopyModificationTime(const std::string& from, const std::string& to) {
    struct stat info;
    if (stat(from.c_str(), &info) != 0) return false;
    // UTIME_OMIT leaves the access time as it is; only the second entry, the modification time, is
    // set.
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    return utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace tovrane
