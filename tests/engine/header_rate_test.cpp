// The frame rate read from a PMP header for --fps auto.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "job/HeaderRate.h"
#include "pmp_writer.h"
#include "test_support.h"

using namespace engine_test;

namespace {

TEST(HeaderRateTest, WordsGiveTheMultiplexerText) {
    struct Case {
        uint32_t duration, scale;
        const char* rate;
    };
    const Case CASES[] = {
        {1, 25, "25/1"},
        {1001, 30000, "29.970"},
        {1001, 24000, "23.976"},
        {1001, 60000, "59.940"},
        {2002, 60000, "29.970"},  // reduced before it is matched
        {1, 24, "24/1"},
        {2, 25, "25/2"},
        {100, 2997, "2997/100"},  // 29.97 exactly, not NTSC
        {3, 1, "1/3"},
        {1, 1000, "1000/1"},
        {0xFFFFFFFE, 2, "1/2147483647"},
        // No usable rate.
        {0, 25, "23.976"},
        {1001, 0, "23.976"},
        {0, 0, "23.976"},
        {1, 1001, "23.976"},           // above 1000
        {0xFFFFFFFF, 1, "23.976"},     // a term past 31 bits
        {0xFFFFFFFF, 0xFFFFFFFE, "23.976"},
    };
    for (const Case& c : CASES) {
        const tovrane::TPmpHeader header{.verdict = tovrane::TPmpHeader::TVerdict::Taken,
                                         .frame_duration = c.duration,
                                         .frame_scale = c.scale};
        EXPECT_EQ(tovrane::HeaderFrameRate(header), c.rate) << c.duration << " / " << c.scale;
    }
}

TEST(HeaderRateTest, FilesWithoutAReadableHeaderFallBack) {
    TempDir temp;
    testpmp::File pal;
    pal.rate_num = 25;
    pal.rate_den = 1;
    // A header-only file still reads, since exact.pmp gives 25/1, while one byte short falls back.
    // A link is followed to its file.
    const testpmp::Bytes bytes = testpmp::serialise(pal);  // the header alone
    const std::string header(bytes.begin(), bytes.end());
    write_file(temp / "full.pmp", header + "packets");
    write_file(temp / "exact.pmp", header);
    write_file(temp / "short.pmp", header.substr(0, header.size() - 1));
    // Opening a fifo that has no writer would block, so this test finishing at all shows the fifo
    // is not waited on.
    ASSERT_EQ(mkfifo((temp / "fifo.pmp").c_str(), 0600), 0);
    fs::create_directory(temp / "folder.pmp");
    fs::create_symlink("full.pmp", temp / "link.pmp");
    const std::pair<const char*, const char*> CASES[] = {
        {"full.pmp", "25/1"},     {"exact.pmp", "25/1"},     {"link.pmp", "25/1"},
        {"short.pmp", "23.976"},  {"fifo.pmp", "23.976"},    {"folder.pmp", "23.976"},
        {"missing.pmp", "23.976"}, {"/dev/zero", "23.976"},
    };
    for (const auto& [name, rate] : CASES) EXPECT_EQ(tovrane::FileFrameRate((temp / name).string()), rate) << name;
}

}  // namespace
