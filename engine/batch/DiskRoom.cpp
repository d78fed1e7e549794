/*
 * Measures a folder's free space and admits each file of a batch only while its file system can
 * hold it beside the files already running there. Enter loops: it measures outside the lock,
 * checks under the lock against the table of running files, and otherwise waits until a Leave
 * bumps the leave count or 100 ms pass. Each Enter that returns true must be followed by Leave for
 * the same index, which drops the entry and wakes every waiter.
 */
#include "batch/DiskRoom.h"

#include <chrono>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <utility>

namespace tovrane {
namespace {

constexpr auto LOOK_AGAIN = std::chrono::milliseconds(100);
constexpr uint64_t MOST_BYTES = std::numeric_limits<uint64_t>::max();

// Caps at the largest value instead of wrapping, so a huge need never turns into a small one and
// lets a file begin.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > MOST_BYTES - b ? MOST_BYTES : a + b; }

}  // namespace

TFreeSpace FolderFreeSpace(const std::string& folder) {
    struct statvfs space;
    struct stat info;
    // A file system reporting no blocks counts as unknown; stat supplies the device number that
    // groups files by file system.
    if (statvfs(folder.c_str(), &space) != 0 || space.f_blocks == 0 || stat(folder.c_str(), &info) != 0) return {};
    uint64_t bytes = 0;
    // Blocks times block size can overflow on very large volumes; the free space then counts as
    // the largest value.
    if (__builtin_mul_overflow(static_cast<uint64_t>(space.f_bavail), static_cast<uint64_t>(space.f_frsize), &bytes))
        bytes = MOST_BYTES;
    return {.Known = true, .Bytes = bytes, .Device = static_cast<uint64_t>(info.st_dev)};
}

TDiskRoom::TDiskRoom(TFreeSpaceSource source) : source_(std::move(source)) {}

bool TDiskRoom::MayBegin(const TFreeSpace& space, uint64_t need) const {
    if (!space.Known) return true;
    bool alone = true;
    uint64_t lacking = need;
    // Example: need 10 GB, and one file on the same device needs 8 GB and has written 3 GB, so
    // lacking is 15 GB and it begins only with at least 15 GB free.
    for (const auto& [file, running] : running_) {
        // A running file whose space was unknown has no device, so it never matches and never
        // counts against another.
        if (running.Device != space.Device) continue;
        alone = false;
        // What it has written is no longer free, so only the rest counts.
        const uint64_t written = running.Written ? running.Written() : 0;
        if (running.Need > written) lacking = SaturatingAdd(lacking, running.Need - written);
    }
    return alone || space.Bytes >= lacking;
}

bool TDiskRoom::Enter(size_t file, const std::string& folder, uint64_t need, std::function<uint64_t()> written,
                      const std::function<bool()>& stop, const std::function<void()>& onWait) {
    bool waited = false;
    for (;;) {
        // Measured outside the lock: a slow file system holds up only this file.
        const TFreeSpace space = source_(folder);
        std::unique_lock lock(mutex_);
        if (MayBegin(space, need)) {
            const std::optional<uint64_t> device = space.Known ? std::optional(space.Device) : std::nullopt;
            // Re-entering with the same index replaces the earlier record.
            running_.insert_or_assign(file, TRunning{device, need, std::move(written)});
            return true;
        }
        // Taken before unlocking, so a Leave during stop() or onWait is still seen and the wait
        // returns at once.
        const uint64_t leavesSeen = leaves_;
        lock.unlock();
        if (stop()) return false;
        if (!waited && onWait) onWait();
        waited = true;
        lock.lock();
        left_.wait_for(lock, LOOK_AGAIN, [&] { return leaves_ != leavesSeen; });
    }
}

void TDiskRoom::Leave(size_t file) {
    {
        const std::lock_guard lock(mutex_);
        running_.erase(file);
        ++leaves_;
    }
    left_.notify_all();
}

}  // namespace tovrane
