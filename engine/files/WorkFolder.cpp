#include "files/WorkFolder.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "files/LockName.h"
#include "files/Paths.h"

namespace tovrane {
namespace {

const std::string FOLDER_SUFFIX = ".tovrane-";
constexpr size_t RANDOM_CHARACTERS = 6;  // mkdtemp's XXXXXX
// Held by the conversion for as long as it runs; made under the second name
// and locked before it takes the first, so no cleaner ever finds it unheld.
const char* const LOCK = "lock";
const char* const NEW_LOCK = "lock.new";
// A folder without its lock this old is no conversion's that is just starting.
constexpr time_t UNLOCKED_AGE = 60 * 60;

// File systems that keep no modes: FAT, exFAT (also through FUSE).
constexpr long MSDOS_MAGIC = 0x4d44;
constexpr long EXFAT_MAGIC = 0x2011BAB0;
constexpr long FUSE_MAGIC = 0x65735546;

int OpenFolderAt(int parent, const char* name) {
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The entries of the folder fd, "." and ".." aside.
std::vector<std::string> Entries(int fd) {
    std::vector<std::string> names;
    const int listed = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return names;
    DIR* listing = fdopendir(listed);
    if (!listing) {
        close(listed);
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    return names;
}

// Removes everything in the private folder fd but folders and its lock.
void RemoveFilesIn(int fd) {
    for (const std::string& name : Entries(fd)) {
        struct stat info;
        if (name == LOCK || fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
            continue;
        unlinkat(fd, name.c_str(), 0);
    }
}

// Removes the folder named name in parent when that name still is the folder fd.
void RemoveFolder(int parent, const std::string& name, int fd) {
    struct stat mine, named;
    if (fstat(fd, &mine) == 0 && fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(mine, named))
        unlinkat(parent, name.c_str(), AT_REMOVEDIR);  // ENOTEMPTY: it is left for later
}

// The name the folder fd has in parent now: another user who may write there
// can rename it, though not move it elsewhere (that takes writing in it).
std::string NameNow(int parent, const std::string& name, int fd) {
    struct stat mine, named;
    if (fstat(fd, &mine) != 0) return name;
    if (fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, named)) return name;
    for (const std::string& entry : Entries(parent))
        if (fstatat(parent, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, named)) return entry;
    return name;
}

// Whether the folder's mode says anything (not on FAT or exFAT).
bool KeepsModes(int fd) {
    struct statfs system;
    if (fstatfs(fd, &system) != 0) return true;
    const long type = static_cast<long>(system.f_type);
    return type != MSDOS_MAGIC && type != EXFAT_MAGIC && type != FUSE_MAGIC;
}

// Whether nothing holds the left folder fd (made at made): its lock taken
// here, or, where it has none, old enough; lock is the held lock or -1.
bool Unheld(int fd, time_t made, int& lock) {
    lock = openat(fd, LOCK, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (lock < 0) {
        if (errno != ENOENT || std::time(nullptr) - made < UNLOCKED_AGE) return false;
        // Without locks on this file system no folder is known to be unheld.
        if (flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
        flock(fd, LOCK_UN);
        return true;
    }
    struct stat info;
    // Held, or no locks here (ENOLCK, EOPNOTSUPP): left alone.
    if (fstat(lock, &info) == 0 && S_ISREG(info.st_mode) && flock(lock, LOCK_EX | LOCK_NB) == 0) return true;
    close(lock);
    lock = -1;
    return false;
}

void RemoveLeftFolder(int parent, const std::string& name) {
    struct stat named;
    if (fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode) ||
        named.st_uid != geteuid())
        return;
    const int fd = OpenFolderAt(parent, name.c_str());
    if (fd < 0) return;
    struct stat opened;
    int lock = -1;
    if (fstat(fd, &opened) == 0 && SameFile(opened, named) && (!KeepsModes(fd) || (opened.st_mode & 0077) == 0) &&
        Unheld(fd, opened.st_mtime, lock)) {
        RemoveFilesIn(fd);
        // Closed before it goes: NFS would keep an open file on as .nfsXXXX.
        if (lock >= 0) close(lock);
        unlinkat(fd, LOCK, 0);
        unlinkat(fd, NEW_LOCK, 0);
        RemoveFolder(parent, name, fd);
    }
    close(fd);
}

}  // namespace

std::string WorkFolderTemplate(const std::string& inputName) {
    const size_t room = LONGEST_NAME - 1 - FOLDER_SUFFIX.size() - RANDOM_CHARACTERS;
    size_t cut = std::min(inputName.size(), room);
    // Never inside a UTF-8 character.
    while (cut > 0 && cut < inputName.size() && (static_cast<unsigned char>(inputName[cut]) & 0xC0) == 0x80) --cut;
    return "." + inputName.substr(0, cut) + FOLDER_SUFFIX + std::string(RANDOM_CHARACTERS, 'X');
}

bool IsWorkFolderName(const std::string& name) {
    const size_t tail = FOLDER_SUFFIX.size() + RANDOM_CHARACTERS;
    if (name.size() <= 1 + tail || name[0] != '.' || name.size() > LONGEST_NAME) return false;
    if (name.compare(name.size() - tail, FOLDER_SUFFIX.size(), FOLDER_SUFFIX) != 0) return false;
    for (size_t i = name.size() - RANDOM_CHARACTERS; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

TWorkFolder::TWorkFolder(const std::string& parent, const std::string& inputName) {
    parentFd_ = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd_ < 0) return;
    std::string made = InFolder(parent, WorkFolderTemplate(inputName));
    if (!mkdtemp(made.data())) return;
    path_ = made;
    name_ = FileNamePart(made);
    const int fd = OpenFolderAt(parentFd_, name_.c_str());
    struct stat info;
    // Renamed away at once and something else put there: not ours to use or remove.
    if (fd < 0 || fstat(fd, &info) != 0 || info.st_uid != geteuid()) {
        if (fd >= 0) close(fd);
        return;
    }
    // mkdtemp in a set-group-ID folder gives 2700. FAT takes no mode: no error counts.
    fchmod(fd, 0700);
    lockFd_ = openat(fd, NEW_LOCK, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        RemoveFolder(parentFd_, name_, fd);
        close(fd);
        return;
    }
    // Where the file system takes no locks, no cleaner removes anything either.
    flock(lockFd_, LOCK_EX | LOCK_NB);
    renameat(fd, NEW_LOCK, fd, LOCK);
    fd_ = fd;
}

TWorkFolder::~TWorkFolder() {
    if (fd_ >= 0) {
        DeleteWorkFiles();
        close(lockFd_);
        unlinkat(fd_, LOCK, 0);
        unlinkat(fd_, NEW_LOCK, 0);
        RemoveFolder(parentFd_, NameNow(parentFd_, name_, fd_), fd_);
        close(fd_);
    }
    if (parentFd_ >= 0) close(parentFd_);
}

void TWorkFolder::DeleteWorkFiles() const {
    if (fd_ >= 0) RemoveFilesIn(fd_);
}

bool TWorkFolder::MoveOut(const std::string& name, const std::string& target) const {
    return fd_ >= 0 && renameat(fd_, name.c_str(), AT_FDCWD, target.c_str()) == 0;
}

void RemoveLeftWorkFolders(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    for (const std::string& name : Entries(fd))
        if (IsWorkFolderName(name)) RemoveLeftFolder(fd, name);
    close(fd);
}

}  // namespace tovrane
