#pragma once
// Room on disk for the work files of the files a batch converts side by
// side: a file begins only while its folder's file system has room for it
// beside what the files running there still have to write.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tovrane {

// Free space of a folder's file system.
struct TFreeSpace {
    bool Known = false;   // false where it cannot be measured: no limit
    uint64_t Bytes = 0;   // free to this user
    uint64_t Device = 0;  // which file system it is
};

// Not Known where the folder is gone, statvfs fails, or the file system
// reports no blocks at all (some network and FUSE file systems do).
TFreeSpace FolderFreeSpace(const std::string& folder);

using TFreeSpaceSource = std::function<TFreeSpace(const std::string& folder)>;

// Shared by the jobs of one batch, on any thread.
class TDiskRoom {
public:
    explicit TDiskRoom(TFreeSpaceSource source = FolderFreeSpace);
    TDiskRoom(const TDiskRoom&) = delete;
    TDiskRoom& operator=(const TDiskRoom&) = delete;

    // Waits until file `file` (its index in the batch) may begin in folder,
    // needing `need` bytes there; written() tells how many its work files
    // take now. It begins at once where the space is not known or nothing
    // else runs on that file system (a file too big even alone still gets its
    // try), otherwise once the free space covers need and what the running
    // files there still lack of their need. While it waits, onWait is called
    // once, and it looks again whenever a file leaves and every 100 ms.
    // True once it has entered (Leave(file) follows), false when stop() came
    // true first.
    bool Enter(size_t file, const std::string& folder, uint64_t need, std::function<uint64_t()> written,
               const std::function<bool()>& stop, const std::function<void()>& onWait);
    void Leave(size_t file);

private:
    struct TRunning {
        std::optional<uint64_t> Device;  // none where its space is not known
        uint64_t Need;
        std::function<uint64_t()> Written;
    };

    // Called with mutex_ held.
    bool MayBegin(const TFreeSpace& space, uint64_t need) const;

    TFreeSpaceSource source_;
    std::mutex mutex_;
    std::condition_variable left_;
    std::map<size_t, TRunning> running_;
    uint64_t leaves_ = 0;  // files that have left, so a waiter can tell that one did
};

}  // namespace tovrane
