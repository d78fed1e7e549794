// The name the work files of an input are named after.

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include "FileLock.h"
#include "FileTests.h"
#include "Paths.h"
#include "WorkName.h"
#include "test_support.h"

using namespace engine_test;

namespace {

// A file name of exactly `bytes` bytes: `fill` repeated, then ".pmp".
std::string NameOf(size_t bytes, const std::string& fill = "a") {
    std::string name;
    while (name.size() + fill.size() <= bytes - 4) name += fill;
    name.append(bytes - 4 - name.size(), 'x');
    return name + ".pmp";
}

TEST(WorkName, ShortNameOnlyWhereAWorkNameWouldPassTheLimit) {
    // ".mux.mp4.part", the longest suffix, makes 242 + 13 = 255 bytes.
    const struct {
        size_t bytes;
        bool own;
    } CASES[] = {{10, true}, {242, true}, {243, false}, {255, false}};
    for (const auto& c : CASES) {
        for (const std::string& fill : {std::string("a"), std::string("视")}) {
            const std::string P = "/v/" + NameOf(c.bytes, fill);
            const std::string base = tovrane::WorkBase(P);
            EXPECT_EQ(base == P, c.own) << c.bytes;
            if (c.own) continue;
            EXPECT_TRUE(base.starts_with("/v/tovrane-")) << base;
            EXPECT_TRUE(tovrane::NameFits(tovrane::PartPath(tovrane::MuxPath(base)))) << base;
            EXPECT_EQ(tovrane::WorkBase(P), base) << "the same input, the same name";
        }
    }
}

TEST(WorkName, NamesThatShareABeginningGetApartShortNames) {
    const std::string common = NameOf(250).substr(0, 240);
    const std::string a = tovrane::WorkBase("/v/" + common + std::string(11, 'b') + ".pmp");
    const std::string b = tovrane::WorkBase("/v/" + common + std::string(11, 'c') + ".pmp");
    EXPECT_NE(a, b);
}

TEST(WorkName, TheLinkStandsForTheInputWhileItLives) {
    TempDir folder;
    const fs::path P = folder / NameOf(250);
    write_file(P, "source");
    const std::string base = tovrane::WorkBase(P.string());
    // What an interrupted run left under the short name.
    write_file(base, "stale");
    {
        const tovrane::TWorkLink link(P.string(), base);
        EXPECT_EQ(link.Name(), base);
        EXPECT_TRUE(fs::is_symlink(base));
        EXPECT_EQ(read_file(base), "source");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(base)));
    EXPECT_EQ(read_file(P), "source");

    // No link where a folder stands: the input's own name.
    fs::create_directory(base);
    const tovrane::TWorkLink blocked(P.string(), base);
    EXPECT_EQ(blocked.Name(), P.string());
    EXPECT_TRUE(fs::is_directory(base));
}

// In an output folder the name comes from the input's whole path: one input
// named two ways shares it, inputs of one name from two folders do not.
TEST(WorkName, InAnOutputFolderTheNameComesFromTheWholePath) {
    TempDir folder;
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    fs::create_directory_symlink(folder / "a", folder / "to-a");
    const std::string out = (folder / "out").string();
    const std::string a = tovrane::WorkBase((folder / "a" / "clip.pmp").string(), out);
    EXPECT_TRUE(a.starts_with(out + "/tovrane-")) << a;
    EXPECT_NE(a, tovrane::WorkBase((folder / "b" / "clip.pmp").string(), out));
    EXPECT_EQ(a, tovrane::WorkBase((folder / "to-a" / "." / "clip.pmp").string(), out));
    EXPECT_EQ(a, tovrane::WorkBase((folder / "b" / ".." / "a" / "clip.pmp").string(), out));
    EXPECT_EQ(a, tovrane::WorkBase((folder / "a" / "clip.pmp").string(), out + "/"));
    // However long the input's name, every work name fits.
    const std::string base = tovrane::WorkBase((folder / "a" / NameOf(255)).string(), out);
    EXPECT_TRUE(tovrane::NameFits(tovrane::PartPath(tovrane::MuxPath(base)))) << base;
}

// In an output folder the link has the input's whole path and is made only
// where nothing has its name; what was there stays as it was.
TEST(WorkName, InAnOutputFolderTheLinkIsMadeOnlyAnew) {
    TempDir folder;
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "out");
    const fs::path P = folder / "in" / "clip.pmp";
    write_file(P, "source");
    const std::string base = tovrane::WorkBase(P.string(), (folder / "out").string());
    {
        const tovrane::TWorkLink link(P.string(), base, tovrane::TWorkPlace::OutputFolder);
        EXPECT_EQ(link.Name(), base);
        EXPECT_EQ(fs::read_symlink(base), P);
        EXPECT_EQ(read_file(base), "source");
    }
    EXPECT_EQ(Listing(folder / "out"), std::set<std::string>{});

    const std::function<void(const std::string&)> PLANTS[] = {
        [](const std::string& name) { write_file(name, "not ours"); },
        [](const std::string& name) { fs::create_symlink("/nowhere", name); },
        [](const std::string& name) { fs::create_directory(name); },
    };
    for (const auto& plant : PLANTS) {
        plant(base);
        const auto before = fs::symlink_status(base).type();
        {
            const tovrane::TWorkLink taken(P.string(), base, tovrane::TWorkPlace::OutputFolder);
            EXPECT_EQ(taken.Name(), "");
        }
        EXPECT_EQ(fs::symlink_status(base).type(), before);
        if (fs::is_regular_file(fs::symlink_status(base))) {
            EXPECT_EQ(read_file(base), "not ours");
        }
        fs::remove(base);
    }
    EXPECT_EQ(read_file(P), "source");
}

// The copy that stands in where a folder holds no links: made only anew,
// from a regular file only, and nothing of it left when it is given up.
TEST(WorkName, CopyIsMadeOnlyAnewAndLeavesNothingWhenGivenUp) {
    TempDir folder;
    const std::string P = (folder / "clip.pmp").string();
    write_file(P, std::string(3 << 20, 'p'));
    const std::string copy = (folder / "copy").string();
    const auto never = [] { return false; };
    ASSERT_TRUE(tovrane::CopyToNewFile(P, copy, never));
    EXPECT_EQ(read_file(copy), read_file(P));
    EXPECT_FALSE(tovrane::CopyToNewFile(P, copy, never)) << "over an existing file";
    fs::remove(copy);

    int looks = 0;
    EXPECT_FALSE(tovrane::CopyToNewFile(P, copy, [&looks] { return ++looks > 1; }));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(tovrane::CopyToNewFile((folder / "fifo").string(), copy, never));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
}

// The lock in an output folder: made only where nothing has its name, and
// what was there stays; a lock another conversion holds is busy.
TEST(WorkName, LockInAnOutputFolderIsMadeOnlyAnew) {
    using TLock = tovrane::TFileLock;
    TempDir folder;
    const std::string path = (folder / "w.lock").string();
    {
        const TLock held(path, TLock::TCreate::OnlyNew);
        EXPECT_EQ(held.State(), TLock::TState::Held);
        EXPECT_EQ(TLock(path, TLock::TCreate::OnlyNew).State(), TLock::TState::Busy);
        EXPECT_EQ(TLock(path).State(), TLock::TState::Busy);
    }
    EXPECT_FALSE(fs::exists(path));

    write_file(path, "left by someone");
    EXPECT_EQ(TLock(path, TLock::TCreate::OnlyNew).State(), TLock::TState::Taken);
    EXPECT_EQ(read_file(path), "left by someone");
    fs::remove(path);
    fs::create_symlink(folder / "elsewhere", path);
    EXPECT_EQ(TLock(path, TLock::TCreate::OnlyNew).State(), TLock::TState::Taken);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
    EXPECT_TRUE(fs::is_symlink(path));
}

}  // namespace
