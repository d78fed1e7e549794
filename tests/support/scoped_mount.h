#pragma once
// File systems mounted for one test: a small tmpfs, or a folder made
// read-only. Mounted() is false where mounting is refused (no root, a
// container that forbids it); each is unmounted at the end.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace testproc {

// A tmpfs of `bytes` mounted on folder (created if need be) for one test;
// Mounted() is false where mounting is refused (no root, a container that
// forbids it). Unmounted at the end, even while a file is still open there.
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::filesystem::path& folder, uint64_t bytes) : folder_(folder) {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~ScopedTmpfs() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// folder made read-only for one test by a read-only bind mount onto itself,
// which root cannot write through either; Mounted() is false where mounting
// is refused. Unmounted at the end.
class ScopedReadOnly {
public:
    explicit ScopedReadOnly(const std::filesystem::path& folder) : folder_(folder) {
        if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
        mounted_ = true;
        readOnly_ = mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ScopedReadOnly() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedReadOnly(const ScopedReadOnly&) = delete;
    ScopedReadOnly& operator=(const ScopedReadOnly&) = delete;

    bool Mounted() const { return readOnly_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

}  // namespace testproc
