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
#include "ffprobe.h"
#include "media_frames.h"
#include "run_process.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace {

// Counts how often one header byte occurs in a list such as nal_headers returns; the round-trip
// test compares the counts of 0x06 and 0x09 before and after splitting.
size_t count_of(const std::vector<uint8_t>& headers, uint8_t header) {
    return static_cast<size_t>(std::count(headers.begin(), headers.end(), header));
}

// The channel configuration of every ADTS header of `stream`; -1 marks bytes
// that are no ADTS header where one should start.
std::vector<int> adts_channel_configs(const std::vector<uint8_t>& stream) {
    std::vector<int> configs;
    // Steps from header to header by each frame's own length field, so one wrong length makes the
    // next read miss a header and shows up as -1.
    for (size_t at = 0; at < stream.size();) {
        const uint8_t* h = stream.data() + at;
        // A header needs seven bytes and twelve 1 bits at its start; anything else, a short tail
        // included, adds one -1 and ends the walk.
        if (stream.size() - at < 7 || h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) {
            configs.push_back(-1);
            break;
        }
        // Three bits: the lowest of byte 2 and the top two of byte 3. Bytes 0x50, 0x80 give 0 << 2
        // | 2 = 2, and 0x40 in byte 3 gives 1.
        configs.push_back((h[2] & 0x01) << 2 | h[3] >> 6);
        // Thirteen bits over bytes 3 to 5, header included: 0x80, 0x0D, 0x7F give 0 | 13 << 3 | 3
        // = 107, a 100-byte frame plus 7.
        const size_t length = size_t(h[3] & 0x03) << 11 | size_t(h[4]) << 3 | h[5] >> 5;
        // A length under 7, such as 0, still moves past the header, so the loop always ends.
        at += std::max<size_t>(length, 7);
    }
    return configs;
}

// Short real media made once: make-media.sh's streams and PMP files, plus a
// mono AAC stream and a PMP holding it beside a stereo one.
class QuorvilRoundTrip : public testing::Test {
protected:
    // Runs once for the suite; without any of the four tools it returns before dir_ is made, and
    // SetUp then skips every test.
    static void SetUpTestSuite() {
        ffmpeg_ = testproc::on_path("ffmpeg");
        ffprobe_ = testproc::on_path("ffprobe");
        if (ffmpeg_.empty() || ffprobe_.empty() || testproc::on_path("x264").empty() ||
            testproc::on_path("lame").empty())
            return;
        dir_ = new testproc::TempDir;
        const std::string media = dir_->path().string();
        // The three steps are joined with &&, so a failed step stops the later ones and made_
        // stays false; env passes pmp-make's path to the script.
        made_ = testproc::run({"/usr/bin/env", std::string("PMP_MAKE=") + PMP_MAKE_PATH, "sh", MAKE_MEDIA_PATH,
                               media, "2"})
                    .exit_status == 0 &&
                testproc::run({ffmpeg_, "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                               "sine=frequency=500:sample_rate=44100:duration=2", "-ac", "1", "-c:a", "aac", "-b:a",
                               "64k", "-f", "adts", media + "/mono.aac"})
                        .exit_status == 0 &&
                testproc::run({PMP_MAKE_PATH, "-o", media + "/mono.pmp", media + "/v.264", media + "/mono.aac",
                               media + "/a0.aac"})
                        .exit_status == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A missing tool skips the test, while media that failed to build fails it.
    void SetUp() override {
        if (!dir_) GTEST_SKIP() << "needs ffmpeg, ffprobe, x264 and lame";
        ASSERT_TRUE(made_) << "making the media failed";
    }
    static std::string media() { return dir_->path().string(); }

    static inline std::string ffmpeg_;
    static inline std::string ffprobe_;
    static inline testproc::TempDir* dir_ = nullptr;
    static inline bool made_ = false;
};

TEST_F(QuorvilRoundTrip, StreamsDecodeLikeTheirSources) {
    const std::string ffmpeg = ffmpeg_;
    const std::string media = QuorvilRoundTrip::media();
    for (const char* pmp : {"aac2.pmp", "mp3.pmp"}) {
        // The relative input name and cwd put the split files beside the PMP, named after it.
        const testproc::Result r = testproc::run({QUORVIL_PATH, pmp}, {.cwd = media});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "") << pmp;
    }

    const auto source = testfile::read_file<testmedia::Bytes>(media + "/v.264");
    const auto split = testfile::read_file<testmedia::Bytes>(media + "/aac2.pmp.264");
    ASSERT_TRUE(source && split);
    const std::vector<uint8_t> before = testmedia::nal_headers(*source);
    const std::vector<uint8_t> after = testmedia::nal_headers(*split);
    // The source must hold SEI and delimiter units for their absence in the split to mean
    // anything.
    EXPECT_GT(count_of(before, 0x06), 0u);
    EXPECT_GT(count_of(before, 0x09), 0u);
    EXPECT_EQ(count_of(after, 0x06) + count_of(after, 0x09), 0u);
    EXPECT_EQ(testfile::read_file<testmedia::Bytes>(media + "/mp3.pmp.264"), split);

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
        // Per-frame hashes of the decoded stream; more than ten frames keeps the equality from
        // passing on nearly empty output.
        const std::vector<std::string> want = testproc::decoded_frame_md5s(ffmpeg, media + "/" + p.source, p.map);
        EXPECT_GT(want.size(), 10u);
        EXPECT_EQ(testproc::decoded_frame_md5s(ffmpeg, media + "/" + p.split, p.map), want);
    }
    EXPECT_FALSE(std::filesystem::exists(media + "/aac2.pmp.2.aac"));
}

TEST_F(QuorvilRoundTrip, MonoStaysMonoBesideStereo) {
    const testproc::Result r = testproc::run({QUORVIL_PATH, "mono.pmp"}, {.cwd = media()});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");

    struct Track {
        const char* source;
        const char* split;
        int channels;
    };
    // mono.pmp was made with mono.aac first and a0.aac second, so stream 0 must keep one channel
    // and stream 1 two.
    for (const Track& t : {Track{"mono.aac", "mono.pmp.0.aac", 1}, Track{"a0.aac", "mono.pmp.1.aac", 2}}) {
        SCOPED_TRACE(t.split);
        const std::string split = media() + "/" + t.split;
        const auto bytes = testfile::read_file<testmedia::Bytes>(split);
        ASSERT_TRUE(bytes);
        const std::vector<int> configs = adts_channel_configs(*bytes);
        // Over fifty headers, each carrying the track's configuration; a -1 from a broken header
        // makes the count fall short of the size.
        EXPECT_GT(configs.size(), 50u);
        EXPECT_EQ(std::count(configs.begin(), configs.end(), t.channels), static_cast<long>(configs.size()));

        EXPECT_EQ(testproc::probe(ffprobe_, split, "stream=channels", "a:0"),
                  (std::vector<testproc::ProbeEntries>{{{"channels", std::to_string(t.channels)}}}));

        const std::vector<std::string> want = testproc::decoded_frame_md5s(ffmpeg_, media() + "/" + t.source, "0:a");
        EXPECT_GT(want.size(), 10u);
        EXPECT_EQ(testproc::decoded_frame_md5s(ffmpeg_, split, "0:a"), want);
    }
}

}  // namespace
