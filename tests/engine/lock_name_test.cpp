// The lock that lets one process at a time convert an input into one folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "files/FileLock.h"
#include "files/LockName.h"
#include "files/Paths.h"
#include "test_support.h"

using namespace engine_test;

namespace {

using TLock = tovrane::TFileLock;

// A file name of exactly `bytes` bytes: `fill` repeated, then ".pmp".
std::string NameOf(size_t bytes, const std::string& fill = "a") {
    std::string name;
    while (name.size() + fill.size() <= bytes - 4) name += fill;
    name.append(bytes - 4 - name.size(), 'x');
    return name + ".pmp";
}

TEST(LockName, BesideTheInputAShortNameOnlyWhereP_lockWouldPassTheLimit) {
    const struct {
        size_t bytes;
        bool own;
    } CASES[] = {{10, true}, {250, true}, {251, false}, {255, false}};
    for (const auto& c : CASES) {
        for (const std::string& fill : {std::string("a"), std::string("视")}) {
            const std::string P = "/v/" + NameOf(c.bytes, fill);
            const std::string lock = tovrane::InputLockPath(P);
            EXPECT_TRUE(tovrane::NameFits(lock)) << lock;
            EXPECT_EQ(lock == P + ".lock", c.own) << c.bytes;
            EXPECT_EQ(tovrane::InputLockPath(P), lock) << "the same input, the same lock";
            if (!c.own) {
                EXPECT_TRUE(lock.starts_with("/v/tovrane-")) << lock;
            }
        }
    }
    const std::string common = NameOf(255).substr(0, 240);
    EXPECT_NE(tovrane::InputLockPath("/v/" + common + std::string(11, 'b') + ".pmp"),
              tovrane::InputLockPath("/v/" + common + std::string(11, 'c') + ".pmp"));
}

// In an output folder the name comes from the input's whole path: one input
// named two ways shares it, inputs of one name from two folders do not.
TEST(LockName, InAnOutputFolderTheNameComesFromTheWholePath) {
    TempDir folder;
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    fs::create_directory_symlink(folder / "a", folder / "to-a");
    const std::string out = (folder / "out").string();
    const std::string a = tovrane::InputLockPath((folder / "a" / "clip.pmp").string(), out);
    EXPECT_TRUE(a.starts_with(out + "/tovrane-")) << a;
    EXPECT_TRUE(a.ends_with(".lock")) << a;
    EXPECT_NE(a, tovrane::InputLockPath((folder / "b" / "clip.pmp").string(), out));
    EXPECT_EQ(a, tovrane::InputLockPath((folder / "to-a" / "." / "clip.pmp").string(), out));
    EXPECT_EQ(a, tovrane::InputLockPath((folder / "b" / ".." / "a" / "clip.pmp").string(), out));
    EXPECT_EQ(a, tovrane::InputLockPath((folder / "a" / "clip.pmp").string(), out + "/"));
    EXPECT_TRUE(tovrane::NameFits(tovrane::InputLockPath((folder / "a" / NameOf(255)).string(), out)));
}

// Made only where nothing has its name in OnlyNew, and what was there stays;
// a lock another conversion holds is busy; a link or another user's file at
// the name is busy in either way and never followed, locked or removed.
TEST(LockName, WhatStandsAtTheLocksNameStays) {
    TempDir folder;
    const std::string path = (folder / "w.lock").string();
    {
        const TLock held(path, TLock::TCreate::OnlyNew);
        EXPECT_EQ(held.State(), TLock::TState::Held);
        EXPECT_EQ(TLock(path, TLock::TCreate::OnlyNew).State(), TLock::TState::Busy);
        EXPECT_EQ(TLock(path).State(), TLock::TState::Busy);
    }
    EXPECT_FALSE(fs::exists(path));

    write_file(path, "left by an earlier run");
    EXPECT_EQ(TLock(path, TLock::TCreate::OnlyNew).State(), TLock::TState::Taken);
    EXPECT_EQ(read_file(path), "left by an earlier run");
    {
        const TLock reused(path);
        EXPECT_EQ(reused.State(), TLock::TState::Held);
    }
    EXPECT_FALSE(fs::exists(path));

    const fs::path target = folder / "elsewhere";
    fs::create_symlink(target, path);
    for (const TLock::TCreate create : {TLock::TCreate::Reuse, TLock::TCreate::OnlyNew}) {
        EXPECT_EQ(TLock(path, create).State(), TLock::TState::Busy);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(fs::is_symlink(path));
    }
    write_file(target, "mine");
    EXPECT_EQ(TLock(path).State(), TLock::TState::Busy);
    EXPECT_EQ(read_file(target), "mine");
    fs::remove(path);

    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    write_file(path, "another user's");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    for (const TLock::TCreate create : {TLock::TCreate::Reuse, TLock::TCreate::OnlyNew})
        EXPECT_EQ(TLock(path, create).State(), TLock::TState::Busy);
    EXPECT_EQ(read_file(path), "another user's");
}

}  // namespace
