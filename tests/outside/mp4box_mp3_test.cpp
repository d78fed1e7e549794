// MP4Box with raw MP3 streams as the splitter writes them: one sample per
// frame, byte for byte, the sample entry and esds of the stream's version,
// and the same sound from the MP4 as from the stream for FFmpeg and for
// GStreamer. A damaged stretch becomes silent frames of the first frame's
// header, about as many as fill it, so that every later frame keeps its time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "decoded_frames.h"
#include "gstreamer_frames.h"
#include "media.h"
#include "mp3.h"
#include "mp4_boxes.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools.h"
#include "whole_file.h"

namespace outside_test {
namespace {

using testmp4::TrackBoxes;

struct Mp3Case {
    const char* what;
    int rate;
    int channels;
    std::vector<std::string> lame;  // options besides -t
    int object_type;
    int frame_samples;
};

void PrintTo(const Mp3Case& c, std::ostream* out) {
    *out << c.what;
}

// MP4Box's run on INPUT into a new OUT; its messages.
std::string add(const std::string& input, const std::string& out) {
    const testproc::Result result = testproc::run({MP4BOX, "-fps", "25", "-add", input, out}, UNDER_TEST);
    EXPECT_EQ(result.exit_status, 0) << result.out;
    return result.out;
}

// The one track of an MP4 file MP4Box wrote from an MP3 stream.
TrackBoxes only_track(const std::string& out) {
    const testmp4::Mp4Boxes boxes = testmp4::read_mp4_boxes(out);
    EXPECT_EQ(boxes.tracks.size(), 1u);
    return boxes.tracks.empty() ? TrackBoxes{} : boxes.tracks[0];
}

// Decoded PCM cut into the frames it came from.
std::vector<std::string> pcm_frames(const std::string& pcm, int frame_samples, int channels) {
    const size_t size = static_cast<size_t>(frame_samples) * static_cast<size_t>(channels) * 2;
    std::vector<std::string> frames;
    for (size_t at = 0; at < pcm.size(); at += size)
        frames.push_back(pcm.substr(at, size));
    return frames;
}

class MP4BoxMp3 : public testing::TestWithParam<Mp3Case> {};

TEST_P(MP4BoxMp3, TakesEveryFrameAsASampleAndSoundsTheSame) {
    const Mp3Case& c = GetParam();
    testproc::TempDir dir;
    const std::string mp3 = (dir / "a.mp3").string();
    const std::string out = (dir / "a.mp4").string();
    std::vector<std::string> lame = {"-t"};
    lame.insert(lame.end(), c.lame.begin(), c.lame.end());
    make_mp3(mp3, 3.0, c.rate, c.channels, lame);
    const Mp3Frames source = mp3_file_frames(mp3);
    ASSERT_EQ(source.rate, c.rate) << "lame made another rate";
    ASSERT_GT(source.frames.size(), 50u);

    EXPECT_EQ(add(mp3, out), "");

    const TrackBoxes track = only_track(out);
    EXPECT_EQ(track.handler, "soun");
    EXPECT_EQ(track.timescale, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(track.sample_entry_rate, c.rate);
    EXPECT_EQ(track.sample_entry_channels, c.channels);
    EXPECT_EQ(track.object_type, c.object_type);
    EXPECT_EQ(track.config_channels, -1) << "a DecoderSpecificInfo";
    EXPECT_EQ(track.sample_durations, std::vector<uint32_t>(source.frames.size(), c.frame_samples));
    EXPECT_TRUE(testmp4::track_samples(out, track) == source.frames) << "the samples are not the stream's frames";

    const std::string ffmpeg_pcm = testproc::decoded_pcm(FFMPEG, mp3, "0:a:0");
    EXPECT_EQ(ffmpeg_pcm.size(), source.frames.size() * c.frame_samples * c.channels * 2);
    EXPECT_TRUE(testproc::decoded_pcm(FFMPEG, out, "0:a:0") == ffmpeg_pcm) << "FFmpeg decodes other samples";
    const std::string gstreamer_pcm = testproc::gstreamer_mp3_pcm(GST_LAUNCH, mp3, false);
    EXPECT_EQ(gstreamer_pcm.size(), ffmpeg_pcm.size());
    EXPECT_TRUE(testproc::gstreamer_mp3_pcm(GST_LAUNCH, out, true) == gstreamer_pcm)
        << "GStreamer decodes other samples";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, MP4BoxMp3,
    testing::Values(Mp3Case{"mpeg1_44100_stereo_cbr", 44100, 2, {"-b", "128"}, 0x6b, 1152},
                    Mp3Case{"mpeg1_48000_mono_vbr", 48000, 1, {"-V", "2"}, 0x6b, 1152},
                    Mp3Case{"mpeg1_44100_plain_stereo_vbr_with_crc", 44100, 2, {"-V", "4", "-m", "s", "-p"}, 0x6b, 1152},
                    Mp3Case{"mpeg1_48000_stereo_cbr", 48000, 2, {"-b", "192"}, 0x6b, 1152},
                    Mp3Case{"mpeg2_22050_stereo_vbr", 22050, 2, {"-V", "5"}, 0x69, 576},
                    Mp3Case{"mpeg2_24000_mono_cbr", 24000, 1, {"-b", "32"}, 0x69, 576},
                    Mp3Case{"mpeg2_22050_mono_cbr_with_crc", 22050, 1, {"-b", "48", "-p"}, 0x69, 576},
                    Mp3Case{"mpeg25_11025_stereo_cbr", 11025, 2, {"-b", "24"}, 0x69, 576}),
    [](const testing::TestParamInfo<Mp3Case>& info) { return info.param.what; });

enum class Damage {
    Garbage,        // the frames' bytes replaced by as many of noise
    Zeros,          // the frames' bytes replaced by as many zeros
    FromInside,     // noise from the middle of the frame to the middle of the last one replaced
    OtherRate,      // the frame replaced by one of 48000 Hz
    OtherChannels,  // the frame replaced by a mono one
    PlainStereo,    // the frame replaced by one in stereo, not joint stereo: no damage
    CutAtEnd,       // the file ends inside the frame
};

struct DamageCase {
    const char* what;
    std::vector<std::string> lame;  // of a 44100 Hz stereo stream
    Damage damage;
    int at;        // the first frame of the source damaged; -1: the last
    int replaced;  // the source frames the damage takes the place of
    int silent;    // the silent frames expected in their place
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.what;
}

// Bytes of noise, every value among them, as a damaged file holds.
std::string noise(size_t size) {
    std::string bytes;
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

// A frame of another encoding of that kind of noise.
std::string foreign_frame(const testproc::TempDir& dir, int rate, int channels, const std::vector<std::string>& lame) {
    const std::string path = (dir / "foreign.mp3").string();
    make_mp3(path, 1.0, rate, channels, lame);
    return mp3_file_frames(path).frames.at(20);
}

struct DamagedStream {
    std::string bytes;
    // What each sample should be: a frame of the damaged stream, or a silent one.
    std::vector<std::optional<std::string>> samples;
    uint64_t replaced_bytes = 0;
};

DamagedStream damage(const std::vector<std::string>& frames, const DamageCase& c, size_t at,
                     const testproc::TempDir& dir) {
    DamagedStream d;
    auto keep = [&d](const std::string& frame) {
        d.bytes += frame;
        d.samples.push_back(frame);
    };
    auto replace = [&d, &c](const std::string& bytes) {
        d.bytes += bytes;
        d.replaced_bytes += bytes.size();
        d.samples.insert(d.samples.end(), c.silent, std::nullopt);
    };
    for (size_t i = 0; i < at; ++i)
        keep(frames[i]);
    size_t damaged_size = 0;
    for (int i = 0; i < c.replaced; ++i)
        damaged_size += frames[at + i].size();
    switch (c.damage) {
    case Damage::Garbage:
        replace(noise(damaged_size));
        break;
    case Damage::Zeros:
        replace(std::string(damaged_size, '\0'));
        break;
    case Damage::FromInside: {
        // The first frame keeps its header and becomes a sample with its damage.
        const std::string& first = frames[at];
        const std::string& last = frames[at + c.replaced - 1];
        const size_t head = first.size() / 2, tail = last.size() / 2;
        keep(first.substr(0, head) + noise(first.size() - head));
        replace(noise(damaged_size - first.size() - tail) + last.substr(last.size() - tail));
        break;
    }
    case Damage::OtherRate:
        replace(foreign_frame(dir, 48000, 2, {"-t", "-b", "128"}));
        break;
    case Damage::OtherChannels:
        replace(foreign_frame(dir, 44100, 1, {"-t", "-b", "128"}));
        break;
    case Damage::PlainStereo:
        keep(foreign_frame(dir, 44100, 2, {"-t", "-b", "128", "-m", "s"}));
        break;
    case Damage::CutAtEnd:
        replace(frames[at].substr(0, frames[at].size() / 2));
        break;
    }
    for (size_t i = at + static_cast<size_t>(c.replaced); i < frames.size(); ++i)
        keep(frames[i]);
    return d;
}

class MP4BoxDamagedMp3 : public testing::TestWithParam<DamageCase> {};

TEST_P(MP4BoxDamagedMp3, PutsSilenceWhereTheDamageIsAndKeepsTheTimeOfEveryFrame) {
    const DamageCase& c = GetParam();
    testproc::TempDir dir;
    const std::string source = (dir / "source.mp3").string();
    const std::string damaged = (dir / "damaged.mp3").string();
    const std::string out = (dir / "out.mp4").string();
    constexpr int RATE = 44100, CHANNELS = 2, FRAME = 1152;
    make_mp3(source, 3.0, RATE, CHANNELS, c.lame);
    const std::vector<std::string> frames = mp3_file_frames(source).frames;
    const size_t at = c.at < 0 ? frames.size() - 1 : static_cast<size_t>(c.at);
    const DamagedStream d = damage(frames, c, at, dir);
    if (c.silent > 0) {
        const double fill = static_cast<double>(d.replaced_bytes) / static_cast<double>(frames[0].size());
        ASSERT_EQ(std::max(1L, std::lround(fill)), c.silent) << "the fixture's damage fills other frames";
    }
    testfile::write_file(damaged, d.bytes);

    const std::string messages = add(damaged, out);
    if (d.replaced_bytes == 0)
        EXPECT_EQ(messages, "");
    else
        EXPECT_TRUE(messages.starts_with("MP4Box: ") && messages.find('\n') == messages.size() - 1 &&
                    messages.find(" " + std::to_string(d.replaced_bytes) + " bytes ") != std::string::npos)
            << messages;

    // The frames around the damage are the stream's; a silent frame is the
    // first frame's header, its CRC if it has one and zeros, as long as the first frame.
    const TrackBoxes track = only_track(out);
    const std::vector<std::string> samples = testmp4::track_samples(out, track);
    ASSERT_EQ(samples.size(), d.samples.size());
    const std::string& first = **std::find_if(d.samples.begin(), d.samples.end(), [](const auto& s) { return s; });
    const bool crc = (first[1] & 1) == 0;
    std::vector<size_t> silent;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (d.samples[i]) {
            EXPECT_TRUE(samples[i] == *d.samples[i]) << "sample " << i << " is not the stream's frame";
            continue;
        }
        silent.push_back(i);
        ASSERT_EQ(samples[i].size(), first.size()) << "sample " << i;
        EXPECT_EQ(samples[i].substr(0, 4), first.substr(0, 4)) << "sample " << i;
        const size_t zeros_from = crc ? 6 : 4;
        EXPECT_EQ(samples[i].find_first_not_of('\0', zeros_from), std::string::npos) << "sample " << i;
    }
    EXPECT_EQ(track.sample_durations, std::vector<uint32_t>(samples.size(), FRAME));
    EXPECT_LE(std::abs(static_cast<long>(samples.size()) - static_cast<long>(frames.size())), 1);

    // Both readers decode the frames before the damage as the stream's and
    // the silent frames after the first (which holds the fading end of the
    // frame before) to zeros. From a few frames after the damage on (the
    // bit reservoir reaches back into it, and the overlap and filter bank
    // carry what was decoded wrong), every frame sounds as the stream's own
    // at the same time.
    constexpr long RECOVERY = 4;
    const struct {
        const char* reader;
        std::string source_pcm, out_pcm;
    } decoded[] = {
        {"FFmpeg", testproc::decoded_pcm(FFMPEG, source, "0:a:0"), testproc::decoded_pcm(FFMPEG, out, "0:a:0")},
        {"GStreamer", testproc::gstreamer_mp3_pcm(GST_LAUNCH, source, false),
         testproc::gstreamer_mp3_pcm(GST_LAUNCH, out, true)},
    };
    // Samples more (or fewer) than the stream's frames, and the first sample after the damage.
    const long shift = static_cast<long>(samples.size()) - static_cast<long>(frames.size());
    const long after = static_cast<long>(at) + shift + c.replaced;
    const std::string zeros(FRAME * CHANNELS * 2, '\0');
    for (const auto& reader : decoded) {
        SCOPED_TRACE(reader.reader);
        const std::vector<std::string> expected = pcm_frames(reader.source_pcm, FRAME, CHANNELS);
        const std::vector<std::string> got = pcm_frames(reader.out_pcm, FRAME, CHANNELS);
        ASSERT_EQ(expected.size(), frames.size());
        ASSERT_EQ(got.size(), samples.size());
        for (size_t i = 0; i < at; ++i)
            EXPECT_TRUE(got[i] == expected[i]) << "frame " << i;
        for (size_t k = 1; k < silent.size(); ++k)
            EXPECT_TRUE(got[silent[k]] == zeros) << "silent frame " << silent[k];
        for (long i = after + RECOVERY; i < static_cast<long>(got.size()); ++i)
            EXPECT_TRUE(got[i] == expected[i - shift]) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, MP4BoxDamagedMp3,
    testing::Values(DamageCase{"noise_over_one_frame", {"-t", "-b", "128"}, Damage::Garbage, 40, 1, 1},
                    DamageCase{"noise_over_three_frames", {"-t", "-b", "128"}, Damage::Garbage, 40, 3, 3},
                    DamageCase{"noise_over_the_first_two_frames", {"-t", "-b", "128"}, Damage::Garbage, 0, 2, 2},
                    DamageCase{"zeros_over_two_frames_with_crc", {"-t", "-b", "128", "-p"}, Damage::Zeros, 40, 2, 2},
                    DamageCase{"noise_from_inside_a_frame", {"-t", "-b", "128"}, Damage::FromInside, 40, 4, 3},
                    DamageCase{"frame_of_another_rate", {"-t", "-b", "128"}, Damage::OtherRate, 40, 1, 1},
                    DamageCase{"mono_frame", {"-t", "-b", "128"}, Damage::OtherChannels, 40, 1, 1},
                    DamageCase{"plain_stereo_frame_in_joint_stereo", {"-t", "-b", "128"}, Damage::PlainStereo, 40, 1, 0},
                    DamageCase{"last_frame_cut", {"-t", "-b", "128"}, Damage::CutAtEnd, -1, 1, 1}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.what; });

}  // namespace
}  // namespace outside_test
