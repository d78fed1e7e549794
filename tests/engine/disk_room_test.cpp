// The gate that lets a file begin only while its folder has room for its work files.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "batch/DiskRoom.h"
#include "test_support.h"

using namespace engine_test;
using tovrane::TDiskRoom;
using tovrane::TFreeSpace;

namespace {

// Free space by folder, which a test may change while files wait.
class TFakeSpace {
public:
    void Set(const std::string& folder, TFreeSpace space) {
        const std::lock_guard lock(mutex_);
        spaces_[folder] = space;
    }
    // The returned function captures this, so the fake must outlive any TDiskRoom built on it.
    // at() throws for a folder never Set, so each folder a test enters must be Set first.
    tovrane::TFreeSpaceSource Source() {
        return [this](const std::string& folder) {
            const std::lock_guard lock(mutex_);
            return spaces_.at(folder);
        };
    }

private:
    std::mutex mutex_;
    std::map<std::string, TFreeSpace> spaces_;
};

// Device defaults to 1, so folders built without a device share one device.
TFreeSpace Known(uint64_t bytes, uint64_t device = 1) { return {.Known = true, .Bytes = bytes, .Device = device}; }

const auto NEVER = [] { return false; };
const auto NOTHING_WRITTEN = [] { return uint64_t(0); };

// Enters on a thread of its own, as a job of the batch does.
class TJob {
public:
    // The thread starts here and runs Enter at once. It copies the arguments but holds room by
    // reference. Each time Enter calls the wait callback, waits_ goes up by one.
    TJob(TDiskRoom& room, size_t file, const std::string& folder, uint64_t need,
         std::function<bool()> stop = NEVER)
        : thread_([=, this, &room] {
              const bool entered = room.Enter(file, folder, need, NOTHING_WRITTEN, stop, [this] { ++waits_; });
              result_ = entered ? 1 : 0;
          }) {}
    // Joining means a job that is still waiting keeps its scope from ending until Enter returns.
    ~TJob() { thread_.join(); }

    int Waits() const { return waits_; }
    bool Decided() const { return result_ >= 0; }
    bool Entered() const { return result_ == 1; }

private:
    std::atomic<int> waits_ = 0;
    std::atomic<int> result_ = -1;  // -1 while Enter has not returned
    std::thread thread_;
};

// The cases expect a file to begin when the free space, less what other running files on the same
// device still need, covers its need. What a file still needs is its need less what it has
// written, and never less than zero. A file alone begins even if it is bigger than the disk.
// Unknown space never blocks. For example, "fits beside one" gives 100 - 40 = 60 ≥ 60, while a
// need of 61 is refused.
TEST(DiskRoomTest, BeginsOnlyWhereTheRunningFilesLeaveRoom) {
    struct TRunning {
        const char* folder;
        uint64_t need, written;
    };
    struct Case {
        const char* name;
        TFreeSpace space;
        std::vector<TRunning> running;
        uint64_t need;
        bool begins;
    };
    const TFreeSpace UNKNOWN;
    const Case CASES[] = {
        {"fits beside one", Known(100), {{"a", 40, 0}}, 60, true},
        {"a byte too many", Known(100), {{"a", 40, 0}}, 61, false},
        {"third of three", Known(100), {{"a", 40, 0}, {"a", 40, 0}}, 40, false},
        {"alone, bigger than the disk", Known(100), {}, 500, true},
        {"bigger than the disk, beside one", Known(100), {{"a", 10, 0}}, 500, false},
        {"what is written is not counted twice", Known(100), {{"a", 40, 30}}, 90, true},
        {"written beyond its need", Known(100), {{"a", 40, 70}}, 100, true},
        {"others on another device", Known(100), {{"b", 1000, 0}}, 100, true},
        {"space not known", UNKNOWN, {{"a", 1000, 0}}, 1000, true},
        {"beside one whose space was not known", Known(100), {{"u", 1000, 0}}, 100, true},
    };
    for (const Case& c : CASES) {
        TFakeSpace space;
        // Huge free space lets every running file enter first. "b" sits on device 2, and "u"
        // reports unknown space.
        space.Set("a", Known(UINT64_MAX / 2));
        space.Set("b", Known(UINT64_MAX / 2, 2));
        space.Set("u", UNKNOWN);
        TDiskRoom room(space.Source());
        size_t file = 0;
        for (const TRunning& running : c.running)
            ASSERT_TRUE(room.Enter(file++, running.folder, running.need, [=] { return running.written; }, NEVER, {}));
        // The space under test is applied only after the running files have entered.
        space.Set("a", c.space);
        // A stop() already true: false where it would have to wait.
        int waits = 0;
        EXPECT_EQ(room.Enter(file, "a", c.need, NOTHING_WRITTEN, [] { return true; }, [&] { ++waits; }), c.begins)
            << c.name;
        // No case calls the wait callback, including the refused ones.
        EXPECT_EQ(waits, 0) << c.name;
    }
}

// Each job needs 40 of 100, so two fit (80) and the third cannot (120).
TEST(DiskRoomTest, AThirdFileWaitsForOneOfTwoToLeave) {
    TFakeSpace space;
    space.Set("a", Known(100));
    TDiskRoom room(space.Source());
    std::vector<std::unique_ptr<TJob>> jobs;
    for (size_t file = 0; file < 3; ++file) jobs.push_back(std::make_unique<TJob>(room, file, "a", 40));
    int decided = 0;
    ASSERT_TRUE(WaitFor([&] {
        decided = 0;
        int waiting = 0;
        for (const auto& job : jobs) {
            decided += job->Decided();
            waiting += job->Waits() > 0;
        }
        // Also stopping when all three decide lets the next assertion report that failure instead
        // of timing out.
        return decided == 3 || (decided == 2 && waiting == 1);
    }));
    ASSERT_EQ(decided, 2);
    size_t leaving = 0;
    while (!jobs[leaving]->Entered()) ++leaving;
    const TJob& waiter = **std::find_if(jobs.begin(), jobs.end(), [](const auto& job) { return !job->Decided(); });
    // Freeing one entered file's 40 leaves room for the waiter, which should enter after exactly
    // one wait.
    room.Leave(leaving);
    ASSERT_TRUE(WaitFor([&] { return waiter.Entered(); }));
    EXPECT_EQ(waiter.Waits(), 1);
}

TEST(DiskRoomTest, AWaitEndsWhenSpaceIsFreedOrStopComes) {
    TFakeSpace space;
    space.Set("a", Known(100));
    TDiskRoom room(space.Source());
    ASSERT_TRUE(room.Enter(0, "a", 80, NOTHING_WRITTEN, NEVER, {}));
    std::atomic<bool> stopped = false;
    {
        // File 0 holds 80 of 100, so this 80 must wait. Setting stopped then ends the wait with a
        // refusal.
        TJob job(room, 1, "a", 80, [&] { return stopped.load(); });
        ASSERT_TRUE(WaitFor([&] { return job.Waits() == 1; }));
        stopped = true;
        ASSERT_TRUE(WaitFor([&] { return job.Decided(); }));
        EXPECT_FALSE(job.Entered());
    }
    {
        // Room made by something else than a file of the batch.
        TJob job(room, 2, "a", 80);
        ASSERT_TRUE(WaitFor([&] { return job.Waits() == 1; }));
        // With 160 free, 160 - 80 = 80 covers the need, so the job enters without any Leave.
        space.Set("a", Known(160));
        ASSERT_TRUE(WaitFor([&] { return job.Entered(); }));
    }
}

// The measured device must match stat's st_dev, and a missing folder must give space that is not
// Known.
TEST(DiskRoomTest, FolderFreeSpaceMeasuresTheFileSystem) {
    TempDir temp;
    struct stat info;
    ASSERT_EQ(stat(temp.path().c_str(), &info), 0);
    const TFreeSpace here = tovrane::FolderFreeSpace(temp.path().string());
    EXPECT_TRUE(here.Known);
    EXPECT_GT(here.Bytes, 0u);
    EXPECT_EQ(here.Device, static_cast<uint64_t>(info.st_dev));
    EXPECT_FALSE(tovrane::FolderFreeSpace((temp / "missing").string()).Known);

    const fs::path small = temp / "small";
    ScopedTmpfs tmpfs(small, 1 << 20);
    if (!tmpfs.Mounted()) GTEST_SKIP() << "mounting a tmpfs is refused here";
    // A 1 MiB tmpfs should report exactly 1 << 20 free, and writing 1 << 19 bytes should leave
    // exactly half. It sits on a different device from the temp folder.
    EXPECT_EQ(tovrane::FolderFreeSpace(small.string()).Bytes, 1u << 20);
    ASSERT_TRUE(write_file(small / "half", std::string(1 << 19, 'x')));
    const TFreeSpace half = tovrane::FolderFreeSpace(small.string());
    EXPECT_EQ(half.Bytes, 1u << 19);
    EXPECT_NE(half.Device, here.Device);
}

}  // namespace
