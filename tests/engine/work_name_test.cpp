// The name the work files of an input are named after.

#include <gtest/gtest.h>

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

}  // namespace
