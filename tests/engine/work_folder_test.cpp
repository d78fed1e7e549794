// The private folder of one conversion, and the removal of those that killed
// programs left.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "files/WorkFolder.h"
#include "test_support.h"

using namespace engine_test;

namespace {

mode_t ModeOf(const fs::path& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(WorkFolder, NamesSayWhatTheyAreAndFit) {
    const struct {
        std::string input;
        std::string folderStart;  // of the template, before ".tovrane-XXXXXX"
    } CASES[] = {
        {"clip.pmp", ".clip.pmp"},
        {std::string(239, 'a'), "." + std::string(239, 'a')},
        {std::string(300, 'a'), "." + std::string(239, 'a')},
        // 3-byte characters: cut before the character that would not fit whole.
        {std::string("视") + std::string(240, 'b'), ".视" + std::string(236, 'b')},
        {std::string(238, 'b') + "视", "." + std::string(238, 'b')},
    };
    for (const auto& c : CASES) {
        const std::string name = tovrane::WorkFolderTemplate(c.input);
        EXPECT_EQ(name, c.folderStart + ".tovrane-XXXXXX") << c.input.size();
        EXPECT_LE(name.size(), 255u);
    }
    const std::pair<std::string, bool> NAMES[] = {
        {".clip.pmp.tovrane-a1B2c3", true}, {".x.tovrane-AAAAAA", true},   {"clip.pmp.tovrane-a1B2c3", false},
        {".clip.pmp.tovrane-a1B2c", false}, {".clip.pmp.tovrane-a1B2c!", false}, {"..tovrane-a1B2c3", false},
        {".clip.pmp.tovrane-a1B2c3x", false},
    };
    for (const auto& [name, is] : NAMES) EXPECT_EQ(tovrane::IsWorkFolderName(name), is) << name;
}

// 0700 and the user's, also in a set-group-ID folder; everything in it goes
// with it, a link but never its target; nothing else in the folder is touched.
TEST(WorkFolder, IsPrivateAndLeavesNothing) {
    TempDir folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 02777), 0);
    write_file(folder / "victim", "mine\n");
    fs::path made;
    {
        const tovrane::TWorkFolder work(folder.path().string(), "clip.pmp");
        ASSERT_TRUE(work.Made());
        made = work.Path();
        EXPECT_EQ(made.parent_path(), folder.path());
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(made)));
        EXPECT_EQ(ModeOf(made), 0700u);
        struct stat info;
        ASSERT_EQ(fstat(work.Descriptor(), &info), 0);
        EXPECT_EQ(info.st_uid, geteuid());
        for (const char* name : {"work.264", "work.0.wav", "work.mux.mp4.part"})
            write_file(made / name, "work\n");
        fs::create_symlink(folder / "victim", made / "work.0.aac");
        ASSERT_EQ(mkfifo((made / "work.1.wav").c_str(), 0600), 0);
        write_file(made / "work.mux.mp4", "the MP4\n");
        ASSERT_TRUE(work.MoveOut("work.mux.mp4", (folder / "clip.mp4").string()));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(made)));
    EXPECT_EQ(Listing(folder.path()), (std::set<std::string>{"victim", "clip.mp4"}));
    EXPECT_EQ(read_file(folder / "victim"), "mine\n");
    EXPECT_EQ(read_file(folder / "clip.mp4"), "the MP4\n");
}

// Renamed away while it is used and a link put at its name: the tools and
// the checks still reach the folder itself, what the link points to is never
// touched, and the folder goes under the name it was given.
TEST(WorkFolder, IsReachedThroughItsDescriptor) {
    TempDir folder;
    fs::create_directory(folder / "theirs");
    fs::path made, moved = folder / "moved";
    {
        const tovrane::TWorkFolder work(folder.path().string(), "clip.pmp");
        ASSERT_TRUE(work.Made());
        made = work.Path();
        fs::rename(made, moved);
        fs::create_directory_symlink(folder / "theirs", made);
        const int fd = openat(work.Descriptor(), "work.264", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        EXPECT_TRUE(fs::exists(moved / "work.264"));
    }
    EXPECT_TRUE(fs::is_empty(folder / "theirs"));
    EXPECT_TRUE(fs::is_symlink(made));
    EXPECT_FALSE(fs::exists(moved));
}

struct LeftCase {
    const char* name;
    bool lockFile;
    bool held;         // another process holds the lock
    bool anHourOld;    // of a folder without its lock
    mode_t mode;
    bool removed;
};

// What a killed conversion left goes; a folder still in use, one just made
// or one that does not look like ours stays.
TEST(WorkFolder, LeftFoldersGoOnlyWhenNothingHoldsThem) {
    const LeftCase CASES[] = {
        {"left with its lock", true, false, false, 0700, true},
        {"left in a set-group-ID folder", true, false, false, 02700, true},
        {"held", true, true, false, 0700, false},
        {"no lock, just made", false, false, false, 0700, false},
        {"no lock, an hour old", false, false, true, 0700, true},
        {"open to others", true, false, false, 0770, false},
    };
    for (const LeftCase& c : CASES) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const fs::path left = folder / ".clip.pmp.tovrane-Ab12Cd";
        fs::create_directory(left);
        ASSERT_EQ(chmod(left.c_str(), c.mode), 0);
        write_file(left / "work.264", "left\n");
        int holder = -1;
        if (c.lockFile) {
            write_file(left / "lock", "");
            if (c.held) {
                holder = open((left / "lock").c_str(), O_RDWR | O_CLOEXEC);
                ASSERT_EQ(flock(holder, LOCK_EX), 0);
            }
        }
        if (c.anHourOld) {
            const struct timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3700, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, left.c_str(), old, 0), 0);
        }
        write_file(folder / ".notes.tovrane-backup", "not a folder\n");
        tovrane::RemoveLeftWorkFolders(folder.path().string());
        EXPECT_EQ(fs::exists(left), !c.removed);
        EXPECT_TRUE(fs::exists(folder / ".notes.tovrane-backup"));
        if (holder >= 0) close(holder);
    }
}

// A link of the folders' form, and another user's folder: never followed or removed.
TEST(WorkFolder, LeftFoldersThatAreNotOursStay) {
    TempDir folder;
    fs::create_directory(folder / "target");
    write_file(folder / "target" / "lock", "");
    write_file(folder / "target" / "mine", "mine\n");
    fs::create_directory_symlink(folder / "target", folder / ".a.pmp.tovrane-Ab12Cd");
    const fs::path other = folder / ".b.pmp.tovrane-Ab12Cd";
    fs::create_directory(other);
    write_file(other / "lock", "");
    ASSERT_EQ(chmod(other.c_str(), 0700), 0);
    const bool root = geteuid() == 0;
    if (root) ASSERT_EQ(chown(other.c_str(), 65534, 65534), 0);
    tovrane::RemoveLeftWorkFolders(folder.path().string());
    EXPECT_TRUE(fs::is_symlink(folder / ".a.pmp.tovrane-Ab12Cd"));
    EXPECT_EQ(read_file(folder / "target" / "mine"), "mine\n");
    EXPECT_EQ(fs::exists(other), root);
}

}  // namespace
