// neroAacEnc_SSE2 in segments side by side: the track of one whole encode
// (samples, durations, edit list), its seams unheard.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "decoded_error.h"
#include "ffprobe.h"
#include "media.h"
#include "mp4_boxes.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools.h"
#include "whole_file.h"

namespace outside_test {
namespace {

constexpr int64_t FRAME = 1024;
// The shortest WAV cut in two: 3072 frames.
constexpr int64_t THRESHOLD = 3072 * FRAME - FRAME + 1;
// The worst window may be this many times as far from the source as one
// whole encode's (root of the error ratio; a window's error below 40 dB
// under its signal counts as that much). Measured on this music, on pink
// noise and on steady tones: one whole encode of the same music started a
// frame to 5000 samples later strays up to 4.7 times, the segments up to
// 6.3 times; with 64 packets of pre-roll 11.7 times, without pre-roll their
// seams 28 to 43 times.
constexpr double WORST_WINDOW = 8.0;
constexpr double SNR_LOSS_DB = 0.5;

// Notes of a quarter second that die away over a slower bass: music whose
// fine detail the encoder keeps, so a seam would stand out.
std::string music_source(int rate, int channels) {
    const std::string voice =
        "0.3*sin(2*PI*220*pow(2,mod(floor(t*4)*5,12)/12)*t)*exp(-3*mod(t,0.25))"
        "+0.2*sin(2*PI*110*pow(2,mod(floor(t)*7,12)/12)*t)";
    const std::string other =
        "0.3*sin(2*PI*330*pow(2,mod(floor(t*4)*5,12)/12)*t)*exp(-3*mod(t,0.25))"
        "+0.2*sin(2*PI*110*pow(2,mod(floor(t)*7,12)/12)*t)";
    return "aevalsrc=exprs='" + voice + (channels == 2 ? "|" + other : "") + "':s=" + std::to_string(rate);
}

void make_music_wav(const std::string& path, int rate, int channels, int64_t samples) {
    const testproc::Result made =
        testproc::run({FFMPEG, "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", music_source(rate, channels), "-af",
                       "atrim=end_sample=" + std::to_string(samples), "-c:a", "pcm_s16le", path});
    ASSERT_EQ(made.exit_status, 0);
}

testproc::Result encode(const std::string& tool, const std::string& wav, const std::string& m4a, const char* threads) {
    testproc::Options options = UNDER_TEST;
    options.env = {{"TOVRANE_ENCODER_THREADS", threads}};
    return testproc::run({tool, "-br", "128000", "-if", wav, "-of", m4a}, options);
}

// The encode against one whole encode, and each against the source.
struct Comparison {
    WindowErrors whole;
    WindowErrors other;
};

Comparison compare(const testproc::TempDir& dir, const std::string& wav, const std::string& whole,
                   const std::string& other, int channels) {
    const std::string source = (dir / "source.f32").string();
    const std::string a = (dir / "whole.f32").string();
    const std::string b = (dir / "other.f32").string();
    decode_f32(wav, source);
    EXPECT_EQ(decode_f32(other, b), decode_f32(whole, a)) << "decoded lengths differ";
    Comparison comparison{window_errors(source, a, channels), window_errors(source, b, channels)};
    for (const std::string& raw : {source, a, b})
        std::filesystem::remove(raw);
    return comparison;
}

struct SegmentCase {
    const char* what;
    int rate;
    int channels;
    int64_t samples;
};

void PrintTo(const SegmentCase& c, std::ostream* out) {
    *out << c.what;
}

class NeroAacEncSegments : public testing::TestWithParam<SegmentCase> {};

TEST_P(NeroAacEncSegments, GiveTheTrackOfOneWholeEncodeWithoutAudibleSeams) {
    const SegmentCase& c = GetParam();
    const bool segmented = c.samples >= THRESHOLD && usable_cpus() >= 2;
    testproc::TempDir dir;
    const std::string wav = (dir / "in.wav").string();
    const std::string whole = (dir / "whole.m4a").string();
    const std::string parts = (dir / "parts.m4a").string();
    make_music_wav(wav, c.rate, c.channels, c.samples);
    const testproc::Result one = encode(NERO_AAC_ENC, wav, whole, "1");
    ASSERT_EQ(one.exit_status, 0) << one.out;
    const testproc::Result many = encode(NERO_AAC_ENC, wav, parts, "8");
    ASSERT_EQ(many.exit_status, 0) << many.out;
    EXPECT_EQ(many.out, "");

    const testmp4::TrackBoxes a = testmp4::read_mp4_boxes(whole).tracks.at(0);
    const testmp4::TrackBoxes b = testmp4::read_mp4_boxes(parts).tracks.at(0);
    EXPECT_EQ(b.sample_durations, a.sample_durations);
    ASSERT_FALSE(a.edit_list.empty());
    EXPECT_EQ(b.edit_list, a.edit_list);
    EXPECT_EQ(testproc::stream_number(FFPROBE, parts, "a:0", "duration_ts"),
              testproc::stream_number(FFPROBE, whole, "a:0", "duration_ts"));
    const std::vector<std::string> whole_samples = testmp4::track_samples(whole, a);
    const std::vector<std::string> part_samples = testmp4::track_samples(parts, b);
    if (!segmented) {
        EXPECT_TRUE(part_samples == whole_samples) << "a short WAV is encoded whole";
        return;
    }
    EXPECT_FALSE(part_samples == whole_samples) << "not encoded in segments";
    // The first segment is the whole encode's start.
    ASSERT_GT(part_samples.size(), size_t{1024});
    EXPECT_TRUE(std::equal(whole_samples.begin(), whole_samples.begin() + 1024, part_samples.begin()));

    const Comparison comparison = compare(dir, wav, whole, parts, c.channels);
    EXPECT_LE(worst_window_ratio(comparison.whole, comparison.other), WORST_WINDOW);
    EXPECT_GE(comparison.other.snr_db(), comparison.whole.snr_db() - SNR_LOSS_DB);

    // Readers apart from FFmpeg's: GStreamer's MP4 demuxer with two decoders, and faad.
    for (const char* decoder : {"avdec_aac", "faad"}) {
        const testproc::Result played = testproc::run(
            {GST_LAUNCH, "-q", "filesrc", "location=" + parts, "!", "qtdemux", "!", "aacparse", "!", decoder, "!", "fakesink"},
            {.err = testproc::Stderr::IntoOut});
        EXPECT_EQ(played.exit_status, 0) << decoder << ": " << played.out;
    }
    const auto faad = [&](const std::string& m4a) {
        const testproc::Result decoded = testproc::run({FAAD, "-q", "-w", "-f", "2", m4a}, {.err = testproc::Stderr::Capture});
        EXPECT_EQ(decoded.exit_status, 0);
        EXPECT_EQ(decoded.err.find("can't"), std::string::npos) << decoded.err;
        EXPECT_EQ(decoded.err.find("rror"), std::string::npos) << decoded.err;
        return decoded.out.size();
    };
    EXPECT_EQ(faad(parts), faad(whole));
}

INSTANTIATE_TEST_SUITE_P(
    Wavs, NeroAacEncSegments,
    testing::Values(SegmentCase{"mono_22kHz_half_second", 22050, 1, 11025},
                    SegmentCase{"stereo_44kHz_half_second", 44100, 2, 22050},
                    SegmentCase{"stereo_48kHz_half_second", 48000, 2, 24000},
                    SegmentCase{"stereo_44kHz_just_below", 44100, 2, THRESHOLD - 1},
                    SegmentCase{"mono_22kHz_just_below", 22050, 1, THRESHOLD - 1},
                    SegmentCase{"stereo_44kHz_just_above", 44100, 2, THRESHOLD},
                    SegmentCase{"mono_48kHz_just_above", 48000, 1, THRESHOLD},
                    SegmentCase{"stereo_22kHz_just_above", 22050, 2, THRESHOLD},
                    SegmentCase{"stereo_48kHz_3_minutes", 48000, 2, 180 * 48000},
                    SegmentCase{"mono_22kHz_10_minutes", 22050, 1, 600 * 22050}),
    [](const testing::TestParamInfo<SegmentCase>& info) { return info.param.what; });

// The bound above hears a seam: segments without pre-roll break it.
TEST(NeroAacEncSegments, SeamsWithoutPreRollBreakTheBound) {
    if (usable_cpus() < 2)
        GTEST_SKIP() << "one CPU: no segments";
    testproc::TempDir dir;
    const std::string wav = (dir / "in.wav").string();
    const std::string whole = (dir / "whole.m4a").string();
    const std::string parts = (dir / "parts.m4a").string();
    make_music_wav(wav, 44100, 2, THRESHOLD);
    ASSERT_EQ(encode(NERO_AAC_ENC, wav, whole, "1").exit_status, 0);
    const testproc::Result result = encode(NERO_WITHOUT_PREROLL, wav, parts, "8");
    ASSERT_EQ(result.exit_status, 0) << result.out;
    const Comparison comparison = compare(dir, wav, whole, parts, 2);
    EXPECT_GT(worst_window_ratio(comparison.whole, comparison.other), WORST_WINDOW);
}

// Killed outright while its threads encode: OUT as it was; OUT.part is for
// whoever ran it to remove.
TEST(NeroAacEncSegments, SigkillLeavesOutAsItWas) {
    if (usable_cpus() < 2)
        GTEST_SKIP() << "one CPU: no segments";
    testproc::TempDir dir;
    const std::string wav = (dir / "in.wav").string();
    const std::string out = (dir / "out.m4a").string();
    make_music_wav(wav, 48000, 1, 600 * 48000);
    const std::string earlier(3000, 'z');
    testfile::write_file(out, earlier);
    size_t threads_seen = 0;
    testproc::Options options = UNDER_TEST;
    options.env = {{"TOVRANE_ENCODER_THREADS", "8"}};
    options.on_started = [&](pid_t pid) {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        for (int i = 0; i < 3000 && threads_seen < 2; ++i) {
            std::error_code error;
            threads_seen = static_cast<size_t>(std::distance(std::filesystem::directory_iterator(tasks, error),
                                                             std::filesystem::directory_iterator()));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, SIGKILL);
    };
    const testproc::Result result = testproc::run({NERO_AAC_ENC, "-br", "128000", "-if", wav, "-of", out}, options);
    EXPECT_GE(threads_seen, 2u) << "no encoder threads";
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_TRUE(testfile::read_file(out) == earlier) << "OUT changed";
}

}  // namespace
}  // namespace outside_test
