/*
 * Creates a uniquely named directory in the system's temporary folder and removes it, with
 * everything inside, on destruction. Removal walks the tree through directory descriptors with
 * openat and unlinkat instead of full paths, never follows symbolic links, and ignores failures,
 * so the destructor never throws.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace testproc {

namespace {

// Empties the directory open as `dir` and closes it. Works through directory
// descriptors, so trees deeper than the longest path the system takes go too.
void empty_dir(int dir) {
    DIR* stream = fdopendir(dir);
    if (!stream) {
        close(dir);
        return;
    }
    std::vector<std::string> names;
    // Every name is gathered before any is removed, because unlinking while readdir is still
    // iterating can skip or repeat entries.
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    for (const std::string& name : names) {
        struct stat st {};
        if (fstatat(dirfd(stream), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub = openat(dirfd(stream), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) empty_dir(sub);
            // Removed only after its contents; if anything in it stayed, this fails silently.
            unlinkat(dirfd(stream), name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirfd(stream), name.c_str(), 0);
        }
    }
    closedir(stream);
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovrane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    const int dir = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) empty_dir(dir);
    rmdir(path_.c_str());
}

}  // namespace testproc
