/*
 * Small file tests and operations built on stat, lstat, open and rename. They tell a regular file
 * from a link, FIFO or folder, so stage outputs can be judged and work files removed without
 * blocking or following links. A copy goes in chunks between read and write and checks a stop
 * callback at each read. A copy that fails or is stopped removes its partial target.
 */
#include "FileTests.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "SourceFile.h"
#include "name_suffix.h"

namespace tovrane {
namespace {

// What a copy reads and writes at a time; a stop is seen between them.
constexpr size_t COPY_CHUNK = 1 << 20;

// Loops because write may take only part of the buffer; EINTR is retried, and a write of 0 bytes
// counts as a failure so the loop cannot spin.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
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

// lstat does not follow links, so a dangling link still counts as taken; any error other than
// ENOENT, such as EACCES, also counts as not free.
bool NameFree(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

uint64_t TotalFileSize(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const auto& path : paths) {
        struct stat info;
        // stat follows links, so a link to a regular file adds the target's size.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) total += static_cast<uint64_t>(info.st_size);
    }
    return total;
}

void RemoveFile(const std::string& path) {
    struct stat info;
    // unlink on a link removes the link itself, never its target.
    if (lstat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        unlink(path.c_str());
}

bool MoveFile(const std::string& from, const std::string& to) {
    // rename replaces an existing target in one step but fails across file systems.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

TFolderAccess FolderAccess(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return TFolderAccess::Missing;
    struct statvfs mount;
    const bool readOnlyMount = statvfs(folder.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0;
    // A writable permission on a read-only mount still gives ReadOnly.
    return readOnlyMount || access(folder.c_str(), W_OK) != 0 ? TFolderAccess::ReadOnly : TFolderAccess::Writable;
}

bool FolderListable(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return false;
    closedir(listing);
    return true;
}

TLinkMade MakeLink(const std::string& target, const std::string& name) {
    if (symlink(target.c_str(), name.c_str()) == 0) return TLinkMade::Made;
    // FAT says EPERM, exFAT through FUSE ENOSYS.
    const bool unsupported = errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
    return unsupported ? TLinkMade::Unsupported : TLinkMade::Failed;
}

bool CopyToNewFile(const std::string& from, const std::string& to, const std::function<bool()>& stop) {
    uint64_t size = 0;
    const int in = OpenSourceFile(from, size);
    if (in < 0) return false;
    // O_EXCL makes the copy fail when anything already has the name to, so nothing that is already
    // there is overwritten.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (out < 0) {
        close(in);
        return false;
    }
    std::vector<char> buffer(COPY_CHUNK);
    bool copied = true;
    // got starts at 1 only to enter the loop; a read of 0 bytes ends it after a final empty write,
    // and a stop seen at any read, even the last one, fails the copy.
    for (ssize_t got = 1; copied && got != 0;) {
        got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        copied = got >= 0 && !stop() && WriteAll(out, buffer.data(), static_cast<size_t>(std::max<ssize_t>(got, 0)));
    }
    // A full disk may tell only at the close.
    if (close(out) != 0) copied = false;
    close(in);
    // Only the file this call created is removed.
    if (!copied) unlink(to.c_str());
    return copied;
}

bool CopyModificationTime(const std::string& from, const std::string& to) {
    struct stat info;
    if (stat(from.c_str(), &info) != 0) return false;
    // UTIME_OMIT leaves the access time as it is; only the modification time changes.
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    return utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace tovrane
