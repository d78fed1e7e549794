// MP4Box with raw H.264: the MP4's video decodes to the stream's frames in
// the stream's order, at the rate given, with IDR pictures as sync samples
// and the configuration record FFmpeg's muxer writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "decoded_frames.h"
#include "ffprobe.h"
#include "gstreamer_frames.h"
#include "media_frames.h"
#include "media.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools.h"
#include "whole_file.h"

namespace outside_test {
namespace {

// Display times and key flags of a file's first video stream, one entry per packet as ffprobe
// lists them. Only packets that have a time add to pts, so for a raw stream pts stays empty while
// key still gets one entry per packet.
struct PacketTimes {
    std::vector<long long> pts;
    std::vector<bool> key;  // in decode order
};

PacketTimes video_packets(const std::string& path) {
    PacketTimes times;
    // A packet counts as key when its flags string starts with 'K'.
    for (testproc::ProbeEntries& packet : testproc::probe(FFPROBE, path, "packet=pts,flags", "v:0")) {
        if (packet["pts"] != "N/A")  // a raw stream has no times
            times.pts.push_back(std::stoll(packet["pts"]));
        times.key.push_back(packet["flags"].starts_with('K'));
    }
    return times;
}

// The fixture must have B-frames so that decode order differs from display order. Without them the
// sorted-times check below would pass for any ordering.
TEST(MP4BoxVideo, DecodesToTheStreamsFramesInDisplayOrder) {
    testproc::TempDir dir;
    const std::string stream = (dir / "v.264").string();
    const std::string mp4 = (dir / "v.mp4").string();
    make_h264(stream, 2.0, 20);
    ASSERT_GT(testproc::stream_number(FFPROBE, stream, "v:0", "has_b_frames"), 0) << "the fixture needs B-frames";

    const testproc::Result result = testproc::run({MP4BOX, "-fps", "29.970", "-add", stream, mp4}, UNDER_TEST);
    ASSERT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, "");

    // The raw stream's decoded frames are the reference. Two seconds of the fixture give 60
    // frames.
    const std::vector<std::string> expected = testproc::decoded_frame_md5s(FFMPEG, stream, "0:v:0");
    ASSERT_EQ(expected.size(), 60u);
    EXPECT_EQ(testproc::decoded_frame_md5s(FFMPEG, mp4, "0:v:0"), expected);

    // Display times: every frame once, one frame apart from 0; sync samples
    // exactly where the stream has its IDR pictures.
    const PacketTimes written = video_packets(mp4);
    const PacketTimes source = video_packets(stream);
    // With B-frames the packets come in decode order, so their display times are out of order.
    // After sorting, the i-th time must be exactly i frames. That proves each frame appears once,
    // the first starts at 0 and all are evenly spaced. For example, if the first two sorted times
    // are 0 and 1001, the tenth must be 9009.
    std::vector<long long> sorted = written.pts;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), expected.size());
    // The step is taken from the first two sorted times; the size check above makes sure both
    // exist.
    const long long frame = sorted[1] - sorted[0];
    EXPECT_GT(frame, 0);
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i], static_cast<long long>(i) * frame) << "frame " << i;
    // Both key lists are in decode order, so they are compared packet by packet. The count pins
    // the fixture at three IDR pictures, so an all-false list cannot match by accident.
    EXPECT_EQ(written.key, source.key);
    EXPECT_EQ(std::count(written.key.begin(), written.key.end(), true), 3);
}

TEST(MP4BoxVideo, GStreamerPresentsTheStreamsFramesFromTheStartOfItsSegment) {
    testproc::TempDir dir;
    const std::string stream = (dir / "v.264").string();
    const std::string mp4 = (dir / "v.mp4").string();
    make_h264(stream, 2.0, 20);
    const testproc::Result result = testproc::run({MP4BOX, "-fps", "29.970", "-add", stream, mp4}, UNDER_TEST);
    ASSERT_EQ(result.exit_status, 0) << result.out;

    // GStreamer must decode the same frames. Its first presented time must equal the segment
    // start, so the track begins with no leading offset. A negative segment start means no segment
    // was reported.
    const testproc::GStreamerFrames frames = testproc::gstreamer_frames(GST_LAUNCH, mp4);
    EXPECT_EQ(frames.md5s, testproc::decoded_frame_md5s(FFMPEG, stream, "0:v:0"));
    EXPECT_GE(frames.segment_start, 0) << "no segment seen";
    EXPECT_EQ(frames.first_pts, frames.segment_start);
}

TEST(MP4BoxVideo, MarksTheIPicturesOfOpenGopsAsSyncSamples) {
    testproc::TempDir dir;
    const std::string source = (dir / "source.264").string();
    make_h264(source, 10.0, 50, true);
    // An unreadable file gives an empty string, and the later checks then fail on it.
    const std::string raw = testfile::read_file(source).value_or("");
    const testmedia::Bytes bytes(raw.begin(), raw.end());
    // FFmpeg's raw H.264 reader takes I pictures with a recovery point SEI as
    // key frames. The split removes that SEI; MP4Box goes by the slices.
    const struct {
        const char* name;
        testmedia::Bytes stream;
    } CASES[] = {
        {"with_sei", bytes},
        {"without_sei", testmedia::without_sei(bytes, false)},
        {"without_sei_and_repeated_sets", testmedia::without_sei(bytes, true)},
    };
    // The key flags come from the source with its recovery point SEI, where FFmpeg's reader marks
    // six key frames. Every variant's MP4 must have exactly these sync samples, even where the SEI
    // is gone.
    const std::vector<bool> keys = video_packets(source).key;
    ASSERT_EQ(std::count(keys.begin(), keys.end(), true), 6);
    // Each variant of the same open-GOP stream is written to a file named after its case and added
    // on its own.
    for (const auto& c : CASES) {
        const std::string stream = (dir / (std::string(c.name) + ".264")).string();
        const std::string mp4 = (dir / (std::string(c.name) + ".mp4")).string();
        testfile::write_file(stream, std::string(c.stream.begin(), c.stream.end()));
        const testproc::Result result = testproc::run({MP4BOX, "-fps", "29.970", "-add", stream, mp4}, UNDER_TEST);
        ASSERT_EQ(result.exit_status, 0) << c.name << result.out;
        EXPECT_EQ(testproc::decoded_frame_md5s(FFMPEG, mp4, "0:v:0"), testproc::decoded_frame_md5s(FFMPEG, source, "0:v:0"))
            << c.name;
        EXPECT_EQ(video_packets(mp4).key, keys) << c.name;
        // A seek must land on a frame at or before the target and no more than 2 s earlier. This
        // shows there is a sync sample near each target.
        for (double seconds : {8.1, 3.0}) {
            const double landed = testproc::first_frame_after_seek(FFMPEG, mp4, seconds);
            EXPECT_LE(landed, seconds) << c.name << " seek to " << seconds;
            EXPECT_GE(landed, seconds - 2.0) << c.name << " seek to " << seconds;
        }
    }
}

struct DamageCase {
    const char* what;
    // The index counts only NAL units of type 1 or 5 found by the scan below.
    size_t slice;  // which slice NAL unit of the stream, in order
    char fill;     // what the bytes after its NAL header become
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.what;
}

class MP4BoxDamagedSlice : public testing::TestWithParam<DamageCase> {};

// A damaged slice header may join its picture to the one before; the track
// then must not come out a picture short: it keeps every picture, or the
// run fails and leaves nothing.
TEST_P(MP4BoxDamagedSlice, NeverDropsAPicture) {
    // A one-second stream is damaged in one slice header and then added at 25 fps.
    const DamageCase& c = GetParam();
    testproc::TempDir dir;
    const std::string stream = (dir / "v.264").string();
    const std::string mp4 = (dir / "v.mp4").string();
    make_h264(stream, 1.0);
    std::string bytes = testfile::read_file(stream).value_or("");
    std::vector<size_t> slices;
    // Each three-byte start code followed by a header whose low five bits are 1 (non-IDR slice) or
    // 5 (IDR slice) records the header's offset. A four-byte start code matches at its last three
    // bytes. The bound keeps the header byte inside the string.
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes.compare(i, 3, std::string("\0\0\1", 3)) == 0 && ((bytes[i + 3] & 0x1f) == 1 || (bytes[i + 3] & 0x1f) == 5))
            slices.push_back(i + 3);
    ASSERT_GT(slices.size(), c.slice);
    // The NAL header byte is kept, so the unit still reads as a slice. The 40 bytes after it,
    // where the slice header sits, all become the fill byte.
    bytes.replace(slices[c.slice] + 1, 40, 40, c.fill);
    testfile::write_file(stream, bytes);

    const testproc::Result result = testproc::run({MP4BOX, "-fps", "25", "-add", stream, mp4}, UNDER_TEST);
    // On success the track must hold all 30 pictures. On failure the tool must report with its
    // prefix and leave only the input in the directory, with no MP4 and no part file.
    if (result.exit_status == 0) {
        EXPECT_EQ(testproc::stream_number(FFPROBE, mp4, "v:0", "nb_frames"), 30);
    } else {
        EXPECT_TRUE(result.out.starts_with("MP4Box: ")) << result.out;
        EXPECT_EQ(names_in(dir.path().string()), std::vector<std::string>{"v.264"});
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, MP4BoxDamagedSlice,
                         testing::Values(DamageCase{"first_mb_1_bad_slice_type", 7, 0x40},  // 010 0000001000000...
                                         DamageCase{"first_mb_1_other_parameter_set", 7, 0x55},  // 010 1 010 1...
                                         DamageCase{"second_picture", 1, 0x40},
                                         DamageCase{"all_ones", 7, static_cast<char>(0xff)}),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.what; });

struct RateCase {
    const char* text;
    const char* rate;  // as ffprobe writes it
    // The rate that the expected duration is computed from.
    double frames_per_second;
};

void PrintTo(const RateCase& rate, std::ostream* out) {
    *out << rate.text;
}

class MP4BoxRate : public testing::TestWithParam<RateCase> {};

TEST_P(MP4BoxRate, SetsTheRateAndTheDuration) {
    const RateCase& rate = GetParam();
    testproc::TempDir dir;
    const std::string stream = (dir / "v.264").string();
    const std::string mp4 = (dir / "v.mp4").string();
    make_h264(stream, 1.0);
    const testproc::Result result = testproc::run({MP4BOX, "-fps", rate.text, "-add", stream, mp4}, UNDER_TEST);
    ASSERT_EQ(result.exit_status, 0) << result.out;

    // at(0) throws if ffprobe lists no video stream, which fails the test.
    const testproc::ProbeEntries values =
        testproc::probe(FFPROBE, mp4, "stream=r_frame_rate,avg_frame_rate,nb_frames,duration", "v:0").at(0);
    EXPECT_EQ(values.at("r_frame_rate"), rate.rate);
    EXPECT_EQ(values.at("avg_frame_rate"), rate.rate);
    const double frames = std::stod(values.at("nb_frames"));
    EXPECT_EQ(frames, 30);
    // Duration is 30 frames over the rate, within half a millisecond. For "23.976" that is 30 ×
    // 1001 / 24000 = 1.25125 s; for "29.970" it is 1.001 s.
    EXPECT_NEAR(std::stod(values.at("duration")), frames / rate.frames_per_second, 0.0005);
}

// The decimal forms must come out as the exact fractions ffprobe prints, and fraction text must be
// accepted directly.
INSTANTIATE_TEST_SUITE_P(Rates, MP4BoxRate,
                         testing::Values(RateCase{"25.000", "25/1", 25.0},
                                         RateCase{"23.976", "24000/1001", 24000.0 / 1001},
                                         RateCase{"29.970", "30000/1001", 30000.0 / 1001},
                                         RateCase{"30000/1001", "30000/1001", 30000.0 / 1001}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                             // gtest names allow only letters, digits and underscores, so
                             // "30000/1001" becomes "fps_30000_1001".
                             std::string name = info.param.text;
                             std::replace(name.begin(), name.end(), '.', '_');
                             std::replace(name.begin(), name.end(), '/', '_');
                             return "fps_" + name;
                         });

// A stream of tiny pictures (a few bytes each) shifted by one byte at a
// time, so that every start code around where the reader's first read ends
// (256 KiB) ends there once with each of its bytes, and a header after it
// once with each of its bytes: the samples stay the same.
TEST(MP4BoxVideo, CutsTheSameSamplesWhereverAReadEnds) {
    testproc::TempDir dir;
    const std::string stream = (dir / "tiny.264").string();
    const std::string mp4 = (dir / "tiny.mp4").string();
    // 1500 s of 16x16 gray at 25 fps gives 37500 tiny pictures. The long keyint keeps IDR pictures
    // rare, which keeps most pictures small.
    make_h264_with(stream, "color=c=gray:size=16x16:rate=25:duration=1500", "yuv420p",
                   {"--preset", "ultrafast", "--keyint", "250"});
    const std::string bytes = testfile::read_file(stream).value_or("");
    constexpr size_t SHIFTS = 32;
    size_t last_start = 0, widest_gap = 0;
    // The loop walks the start codes between offsets 200000 and 320000, a window that holds the
    // 256 KiB (262144) read end. It tracks the widest gap between neighbours. The first start code
    // found only sets last_start, and the gap stays 0 for it.
    for (size_t at = bytes.find("\0\0\1", 200000); at != std::string::npos && at < 320000;
         at = bytes.find("\0\0\1", at + 1)) {
        widest_gap = last_start ? std::max(widest_gap, at - last_start) : 0;
        last_start = at;
    }
    ASSERT_GT(last_start, 300000u) << "the stream must run past the first read";
    // If every gap is under SHIFTS, the shifts 1 to 31 move some start code and header across
    // every byte position at the read end.
    ASSERT_LT(widest_gap, SHIFTS) << "the shifts must cover the bytes between two start codes";

    ASSERT_EQ(testproc::run({MP4BOX, "-fps", "25", "-add", stream, mp4}, UNDER_TEST).exit_status, 0);
    ASSERT_EQ(testproc::stream_number(FFPROBE, mp4, "v:0", "nb_frames"), 37500);
    const std::string expected = testfile::read_file(mp4).value_or("");
    // OUT is removed before each run. Otherwise the add would append a second track to the
    // existing MP4 instead of writing a fresh one.
    for (size_t shift = 1; shift < SHIFTS; ++shift) {
        // Bytes before the first start code belong to no sample: the same MP4.
        testfile::write_file(stream, std::string(shift, '\xFF') + bytes);
        std::filesystem::remove(mp4);
        const testproc::Result result = testproc::run({MP4BOX, "-fps", "25", "-add", stream, mp4}, UNDER_TEST);
        ASSERT_EQ(result.exit_status, 0) << result.out;
        // Comparing the optional with the string also fails when the MP4 cannot be read.
        EXPECT_TRUE(testfile::read_file(mp4) == expected) << "shifted by " << shift;
    }
}

// The configuration record (avcC box) of an MP4, or "" without one.
std::string avc_configuration_box(const std::string& path) {
    const std::string bytes = testfile::read_file(path).value_or("");
    // Only the first "avcC" in the whole file is used. The four bytes before it are its big-endian
    // box size.
    const size_t type = bytes.find("avcC");
    if (type == std::string::npos || type < 4)
        return "";
    const size_t size = static_cast<uint8_t>(bytes[type - 4]) << 24 | static_cast<uint8_t>(bytes[type - 3]) << 16 |
                        static_cast<uint8_t>(bytes[type - 2]) << 8 | static_cast<uint8_t>(bytes[type - 1]);
    // The result is the whole box, size and type included. substr stops at the end of the file if
    // the size runs past it.
    return bytes.substr(type - 4, size);
}

struct ProfileCase {
    const char* name;
    const char* pix_fmt;
    // Arguments given to x264 for this profile.
    std::vector<std::string> x264;
};

void PrintTo(const ProfileCase& profile, std::ostream* out) {
    *out << profile.name;
}

class MP4BoxConfiguration : public testing::TestWithParam<ProfileCase> {};

// The record holds the profile's chroma format and bit depths beyond the
// Baseline, Main and Extended profiles, read from the SPS.
TEST_P(MP4BoxConfiguration, IsTheRecordFfmpegWritesForTheStream) {
    const ProfileCase& profile = GetParam();
    testproc::TempDir dir;
    const std::string stream = (dir / "v.264").string();
    const std::string mp4 = (dir / "v.mp4").string();
    const std::string copied = (dir / "copied.mp4").string();
    make_h264_with(stream, test_picture(0.5), profile.pix_fmt, profile.x264);

    const testproc::Result result = testproc::run({MP4BOX, "-fps", "29.970", "-add", stream, mp4}, UNDER_TEST);
    ASSERT_EQ(result.exit_status, 0) << result.out;
    // FFmpeg's stream copy of the same raw stream supplies the reference record. -nostdin keeps it
    // from reading the terminal.
    ASSERT_EQ(testproc::run({FFMPEG, "-nostdin", "-loglevel", "error", "-i", stream, "-c", "copy", copied}).exit_status,
              0);
    const std::string expected = avc_configuration_box(copied);
    ASSERT_NE(expected, "");
    // The two records must match byte for byte.
    EXPECT_EQ(avc_configuration_box(mp4), expected);
    EXPECT_EQ(testproc::decoded_frame_md5s(FFMPEG, mp4, "0:v:0"), testproc::decoded_frame_md5s(FFMPEG, stream, "0:v:0"));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, MP4BoxConfiguration,
    testing::Values(ProfileCase{"Baseline", "yuv420p", {"--profile", "baseline"}},
                    ProfileCase{"Main", "yuv420p", {"--profile", "main", "--bframes", "2"}},
                    ProfileCase{"High", "yuv420p", {"--bframes", "3", "--slices", "4"}},
                    ProfileCase{"High10", "yuv420p10le", {"--output-depth", "10"}},
                    ProfileCase{"High422", "yuv422p", {"--output-csp", "i422"}},
                    ProfileCase{"High444", "yuv444p", {"--output-csp", "i444"}}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace outside_test
