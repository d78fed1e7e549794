// Real media through pmp-make and Quorvil: every stream Quorvil writes decodes
// to the same frames or samples as the stream the PMP was made from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "decoded_frames.h"
#include "media_frames.h"
#include "pmp_writer.h"
#include "run_process.h"
#include "temp_dir.h"

namespace {

size_t count_of(const std::vector<uint8_t>& headers, uint8_t header) {
    return static_cast<size_t>(std::count(headers.begin(), headers.end(), header));
}

TEST(QuorvilRoundTrip, StreamsDecodeLikeTheirSources) {
    const std::string ffmpeg = testproc::on_path("ffmpeg");
    if (ffmpeg.empty() || testproc::on_path("x264").empty() || testproc::on_path("lame").empty())
        GTEST_SKIP() << "needs ffmpeg, x264 and lame";

    testproc::TempDir dir;
    const std::string media = dir.path().string();
    const testproc::Result made =
        testproc::run({"/usr/bin/env", std::string("PMP_MAKE=") + PMP_MAKE_PATH, "sh", MAKE_MEDIA_PATH, media, "2"});
    ASSERT_EQ(made.exit_status, 0);

    for (const char* pmp : {"aac2.pmp", "mp3.pmp"}) {
        const testproc::Result r = testproc::run({QUORVIL_PATH, pmp}, media);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "") << pmp;
    }

    const auto source = testpmp::read_file(media + "/v.264");
    const auto split = testpmp::read_file(media + "/aac2.pmp.264");
    ASSERT_TRUE(source && split);
    const std::vector<uint8_t> before = testmedia::nal_headers(*source);
    const std::vector<uint8_t> after = testmedia::nal_headers(*split);
    EXPECT_GT(count_of(before, 0x06), 0u);
    EXPECT_GT(count_of(before, 0x09), 0u);
    EXPECT_EQ(count_of(after, 0x06) + count_of(after, 0x09), 0u);
    EXPECT_EQ(testpmp::read_file(media + "/mp3.pmp.264"), split);

    struct Pair {
        const char* source;
        const char* split;
        const char* map;
    };
    const Pair pairs[] = {
        {"v.264", "aac2.pmp.264", "0:v"},
        {"a0.aac", "aac2.pmp.0.aac", "0:a"},
        {"a1.aac", "aac2.pmp.1.aac", "0:a"},
        {"m0.mp3", "mp3.pmp.0.mp3", "0:a"},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.split);
        const std::vector<std::string> want = testproc::decoded_frame_md5s(ffmpeg, media + "/" + p.source, p.map);
        EXPECT_GT(want.size(), 10u);
        EXPECT_EQ(testproc::decoded_frame_md5s(ffmpeg, media + "/" + p.split, p.map), want);
    }
    EXPECT_FALSE(std::filesystem::exists(media + "/aac2.pmp.2.aac"));
}

}  // namespace
