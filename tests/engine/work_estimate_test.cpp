// The room a file's work files need, from what its PMP header announces.

#include <gtest/gtest.h>

#include "batch/WorkEstimate.h"
#include "pmp_writer.h"
#include "test_support.h"

using namespace engine_test;

namespace {

constexpr size_t MB = 1000000;

// A PMP header with no packets, padded with zeros to size bytes.
testpmp::Bytes Padded(testpmp::File header, size_t size) {
    testpmp::Bytes bytes = testpmp::serialise(header);
    bytes.resize(size);
    return bytes;
}

testpmp::File Mp3(uint32_t streams, uint32_t frames, uint32_t rateNum = 25, uint32_t rateDen = 1) {
    testpmp::File header;
    header.audio_format = 0;
    header.audio_stream_count = streams;
    header.audio_rate = 48000;
    header.rate_num = rateNum;
    header.rate_den = rateDen;
    header.frame_count = frames;
    return header;
}

TEST(WorkEstimateTest, HeaderGivesTheRoomOfTheWorkFiles) {
    testpmp::File aac = Mp3(2, 250);
    aac.audio_format = 1;
    testpmp::File damaged = Mp3(0xFFFFFFFF, 0xFFFFFFFF, 1, 0xFFFFFFFF);
    damaged.audio_rate = 0xFFFFFFFF;
    struct Case {
        const char* name;
        testpmp::Bytes bytes;
        int32_t bitrate;
        uint64_t expected;
    };
    // An MP3 stream of 10 s at 48000 Hz: a WAV of 1920000 bytes and an M4A of
    // 160000 at 128 kbit/s; on top of them the split streams and the MP4, each
    // about the file's size.
    const Case CASES[] = {
        {"aac", Padded(aac, MB), 128000, 2 * MB},
        {"mp3, two streams", Padded(Mp3(2, 250), MB), 128000, 2 * MB + 2 * (1920000 + 160000)},
        {"mp3 at 256 kbit/s", Padded(Mp3(2, 250), MB), 256000, 2 * MB + 2 * (1920000 + 320000)},
        {"mp3, 12 streams of which 10 are split", Padded(Mp3(12, 25), MB), 128000, 2 * MB + 10 * (192000 + 16000)},
        // 240 frames at 23.976 last 10.01 s.
        {"scale word 0", Padded(Mp3(1, 240, 0, 1001), MB), 128000, 2 * MB + 1921920 + 160160},
        {"duration word 0", Padded(Mp3(1, 240, 24000, 0), MB), 128000, 2 * MB + 1921920 + 160160},
        {"rate above 1000", Padded(Mp3(1, 240, 1001000, 1), MB), 128000, 2 * MB + 1921920 + 160160},
        {"damaged header", Padded(damaged, MB), 128000, 20 * MB},
        {"huge wav, small file", Padded(Mp3(1, 25000), 1000), 128000, 20 * 1000},
        {"header cut short", Padded(Mp3(2, 250), 40), 128000, 2 * 40},
        {"text", testpmp::Bytes(1000, 'a'), 128000, 2 * 1000},
        {"empty", {}, 128000, 0},
    };
    TempDir temp;
    for (const Case& c : CASES) {
        const fs::path file = temp / "file.pmp";
        ASSERT_TRUE(write_file(file, c.bytes));
        const uint64_t estimate = tovrane::EstimateWorkBytes(tovrane::ReadWorkPlan(file.string()), c.bitrate);
        // Durations are doubles: a byte or two either way.
        EXPECT_NEAR(static_cast<double>(estimate), static_cast<double>(c.expected), 2) << c.name;
    }
    EXPECT_EQ(tovrane::EstimateWorkBytes(tovrane::ReadWorkPlan((temp / "missing.pmp").string()), 128000), 0u);
}

// MP3 kept as it is: no WAV and no M4A, only the split streams and the MP4.
TEST(WorkEstimateTest, KeptMp3NeedsNoWavAndNoM4a) {
    TempDir temp;
    const fs::path file = temp / "file.pmp";
    ASSERT_TRUE(write_file(file, Padded(Mp3(2, 250), MB)));
    tovrane::TWorkPlan plan = tovrane::ReadWorkPlan(file.string());
    plan.KeepMp3 = true;
    EXPECT_EQ(tovrane::EstimateWorkBytes(plan, 128000), 2 * MB);
}

}  // namespace
