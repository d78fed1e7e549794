// MP4Box with ADTS that has unusable frames, as the splitter writes them
// from a damaged PMP file: the track is kept, as many 1024-sample frames
// long as the source, each unusable frame replaced by silence, and every
// other frame decodes as before.

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "adts.h"
#include "decoded_frames.h"
#include "ffprobe.h"
#include "media.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools.h"
#include "whole_file.h"

namespace outside_test {
namespace {

constexpr int RATE = 44100;

enum class Damage {
    HeaderOnly,  // a frame of length 0 (header only, channel configuration 2) inserted
    Garbage,     // the frames' bytes, header included, replaced by bytes with no header
    OtherRate,   // the frame's header says 48000 Hz
    CutAtEnd,    // the file ends inside the frame's payload
};

struct BadFrameCase {
    const char* what;
    int channels;
    Damage damage;
    int at;        // the first damaged frame of the source; -1: the last
    int replaced;  // source frames the damage takes the place of
    int silent;    // silent frames expected in their place
};

void PrintTo(const BadFrameCase& c, std::ostream* out) {
    *out << c.what;
}

// The MD5 of a decoded frame of zeros, as ffmpeg's framemd5 gives it (s16).
std::string silent_frame_md5(int channels) {
    return channels == 1 ? "c99a74c555371a433d121f551d6c6398" : "620f0b67a91f7f74151bc5be745b7110";
}

std::string damaged_adts(const std::vector<RawFrame>& frames, const BadFrameCase& c, size_t at) {
    const int config = c.channels;  // as the splitter writes it for a frame with a payload
    std::string adts;
    for (size_t i = 0; i < at; ++i)
        adts += adts_frame(frames[i], RATE, config);
    switch (c.damage) {
    case Damage::HeaderOnly:
        adts += adts_frame({}, RATE, 2);
        break;
    case Damage::Garbage: {
        size_t size = 0;
        for (int i = 0; i < c.replaced; ++i)
            size += adts_frame(frames[at + i], RATE, config).size();
        for (size_t i = 0; i < size; ++i)
            adts += static_cast<char>((i * 97 + 13) & 0x7f);
        break;
    }
    case Damage::OtherRate:
        adts += adts_frame(frames[at], 48000, config);
        break;
    case Damage::CutAtEnd:
        adts += adts_frame(frames[at], RATE, config);
        adts.resize(adts.size() - (frames[at].size() + 1) / 2);
        break;
    }
    for (size_t i = at + static_cast<size_t>(c.replaced); i < frames.size(); ++i)
        adts += adts_frame(frames[i], RATE, config);
    return adts;
}

class MP4BoxBadFrames : public testing::TestWithParam<BadFrameCase> {};

TEST_P(MP4BoxBadFrames, KeepsTheTrackAndTheTimeOfEveryFrame) {
    const BadFrameCase& c = GetParam();
    testproc::TempDir dir;
    const std::string source = (dir / "source.aac").string();
    const std::string damaged = (dir / "damaged.aac").string();
    const std::string out = (dir / "out.mp4").string();
    make_adts(source, 2.0, RATE, c.channels);
    const std::vector<RawFrame> frames = raw_aac_frames(source);
    const size_t at = c.at < 0 ? frames.size() - 1 : static_cast<size_t>(c.at);
    if (c.damage == Damage::Garbage) {
        // Skipped bytes count as frames of the average size so far.
        auto bytes = [&](size_t from, size_t to) {
            return std::accumulate(frames.begin() + from, frames.begin() + to, 0.0,
                                   [](double sum, const RawFrame& f) { return sum + f.size() + 7; });
        };
        const double ratio = bytes(at, at + c.replaced) / (bytes(0, at) / at);
        ASSERT_NEAR(ratio, c.replaced, 0.4) << "the fixture's damaged frames need the average size";
    }
    testfile::write_file(damaged, damaged_adts(frames, c, at));

    const testproc::Result result = testproc::run({MP4BOX, "-fps", "25", "-add", damaged, out}, UNDER_TEST);
    ASSERT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, "");

    const size_t expected_frames = frames.size() - static_cast<size_t>(c.replaced) + static_cast<size_t>(c.silent);
    const testproc::ProbeEntries values =
        testproc::probe(FFPROBE, out, "stream=channels,sample_rate,duration,nb_read_packets", "a:0").at(0);
    EXPECT_EQ(std::stoi(values.at("channels")), c.channels);
    EXPECT_EQ(std::stoi(values.at("sample_rate")), RATE);
    EXPECT_EQ(std::stoul(values.at("nb_read_packets")), expected_frames);
    EXPECT_NEAR(std::stod(values.at("duration")), expected_frames * 1024.0 / RATE, 0.0005);

    // Frames before the damage and from the second after it decode as the
    // source's do; the first silent frame holds what fades out of the frame
    // before it, the others are zeros.
    const std::vector<std::string> source_md5s = testproc::decoded_frame_md5s(FFMPEG, source, "0:a:0");
    ASSERT_EQ(source_md5s.size(), frames.size());
    std::vector<std::optional<std::string>> expected(source_md5s.begin(), source_md5s.begin() + at);
    for (int i = 0; i < c.silent; ++i)
        expected.push_back(i == 0 && at > 0 ? std::nullopt : std::optional(silent_frame_md5(c.channels)));
    if (at + c.replaced < source_md5s.size())
        expected.push_back(std::nullopt);
    for (size_t i = at + c.replaced + 1; i < source_md5s.size(); ++i)
        expected.push_back(source_md5s[i]);
    const std::vector<std::string> decoded = testproc::decoded_frame_md5s(FFMPEG, out, "0:a:0");
    ASSERT_EQ(decoded.size(), expected.size());
    for (size_t i = 0; i < decoded.size(); ++i)
        if (expected[i])
            EXPECT_EQ(decoded[i], *expected[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, MP4BoxBadFrames,
    testing::Values(BadFrameCase{"zero_length_frame", 2, Damage::HeaderOnly, 40, 0, 1},
                    BadFrameCase{"zero_length_first_frame_of_mono", 1, Damage::HeaderOnly, 0, 0, 1},
                    BadFrameCase{"garbage_frame", 2, Damage::Garbage, 40, 1, 1},
                    BadFrameCase{"garbage_over_three_frames", 2, Damage::Garbage, 40, 3, 3},
                    BadFrameCase{"frame_of_another_rate", 2, Damage::OtherRate, 40, 1, 1},
                    BadFrameCase{"last_frame_cut", 2, Damage::CutAtEnd, -1, 1, 1}),
    [](const testing::TestParamInfo<BadFrameCase>& info) { return info.param.what; });

}  // namespace
}  // namespace outside_test
