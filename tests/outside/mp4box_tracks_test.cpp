// MP4Box adding audio to an existing MP4: the tracks so far are copied
// unchanged, the new track comes after them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "decoded_frames.h"
#include "ffprobe.h"
#include "media.h"
#include "mp4_boxes.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools.h"

namespace outside_test {
namespace {

using testmp4::Mp4Boxes;
using testmp4::read_mp4_boxes;
using testmp4::TrackBoxes;

// One run of MP4Box that adds INPUTS, in order, to OUT.
void add(const std::vector<std::string>& inputs, const std::string& out) {
    std::vector<std::string> argv = {MP4BOX, "-fps", "23.976"};
    for (const std::string& input : inputs)
        argv.insert(argv.end(), {"-add", input});
    argv.push_back(out);
    const testproc::Result result = testproc::run(argv, UNDER_TEST);
    ASSERT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, "");
}

void add(const std::string& input, const std::string& out) {
    add(std::vector{input}, out);
}

// The codec_type of every stream, in order.
std::vector<std::string> codec_types(const std::string& path) {
    std::vector<std::string> types;
    for (testproc::ProbeEntries& stream : testproc::probe(FFPROBE, path, "stream=codec_type"))
        types.push_back(stream["codec_type"]);
    return types;
}

// What every file MP4Box writes has: moov before mdat, video in alternate
// group 0, every audio track in one other group with only the first one
// enabled (and so the default one for FFmpeg), every language "und".
void check_layout(const std::string& out) {
    const Mp4Boxes boxes = read_mp4_boxes(out);
    const auto moov = std::find(boxes.top_level.begin(), boxes.top_level.end(), "moov");
    const auto mdat = std::find(boxes.top_level.begin(), boxes.top_level.end(), "mdat");
    EXPECT_TRUE(moov < mdat && mdat != boxes.top_level.end()) << "moov after mdat";

    std::vector<bool> defaults;
    for (testproc::ProbeEntries& stream : testproc::probe(FFPROBE, out, "stream_disposition=default"))
        defaults.push_back(stream["DISPOSITION:default"] == "1");
    ASSERT_EQ(defaults.size(), boxes.tracks.size());

    std::optional<int> audio_group;
    for (size_t i = 0; i < boxes.tracks.size(); ++i) {
        const TrackBoxes& track = boxes.tracks[i];
        SCOPED_TRACE("track " + std::to_string(i) + " (" + track.handler + ")");
        EXPECT_EQ(track.language, "und");
        const bool enabled = track.tkhd_flags & 1;
        if (track.handler == "vide") {
            EXPECT_EQ(track.alternate_group, 0);
            EXPECT_TRUE(enabled);
            EXPECT_TRUE(defaults[i]);
        } else if (track.handler == "soun") {
            const bool first = !audio_group;
            if (first)
                audio_group = track.alternate_group;
            EXPECT_NE(track.alternate_group, 0);
            EXPECT_EQ(track.alternate_group, *audio_group);
            EXPECT_EQ(enabled, first);
            EXPECT_EQ(defaults[i], first);
        }
    }
}

// A video, two ADTS streams (stereo 44.1 kHz, mono 48 kHz) and an M4A.
struct FourInputs {
    FourInputs() {
        make_h264(video, 2.0);
        make_adts(adts0, 2.0, 44100, 2);
        make_adts(adts1, 1.5, 48000, 1);
        make_m4a(m4a, 2.0);
    }
    testproc::TempDir dir;
    const std::string video = (dir / "v.264").string();
    const std::string adts0 = (dir / "a0.aac").string();
    const std::string adts1 = (dir / "a1.aac").string();
    const std::string m4a = (dir / "m.m4a").string();
};

TEST(MP4BoxTracks, AddsTwoAdtsStreamsAndAnM4aAfterTheVideo) {
    const FourInputs in;
    const std::string &video = in.video, &adts0 = in.adts0, &adts1 = in.adts1, &m4a = in.m4a;
    const std::string out = (in.dir / "out.mp4").string();

    // Each track's packets (times, sizes, data) as first written.
    std::vector<std::string> packets;
    const std::vector<std::string> inputs = {video, adts0, adts1, m4a};
    for (size_t track = 0; track < inputs.size(); ++track) {
        ASSERT_NO_FATAL_FAILURE(add(inputs[track], out));
        SCOPED_TRACE("after adding track " + std::to_string(track));
        check_layout(out);
        packets.push_back(packet_checksums(out, "0:" + std::to_string(track)));
        for (size_t earlier = 0; earlier < track; ++earlier)
            EXPECT_EQ(packet_checksums(out, "0:" + std::to_string(earlier)), packets[earlier])
                << "track " << earlier << " changed when track " << track << " was added";
    }

    EXPECT_EQ(codec_types(out), (std::vector<std::string>{"video", "audio", "audio", "audio"}));

    // An ADTS stream's frames decode to the same samples from the MP4, and
    // its track lasts as long as its frames.
    const struct {
        const std::string& adts;
        const char* map;
        int rate;
    } adts_tracks[] = {{adts0, "0:1", 44100}, {adts1, "0:2", 48000}};
    for (const auto& track : adts_tracks) {
        EXPECT_EQ(testproc::decoded_frame_md5s(FFMPEG, out, track.map), testproc::decoded_frame_md5s(FFMPEG, track.adts, "0:a:0")) << track.adts;
        const double frame = 1024.0 / track.rate;
        const double frames = testproc::stream_number(FFPROBE, track.adts, "a:0", "nb_read_packets");
        EXPECT_NEAR(testproc::stream_number(FFPROBE, out, track.map + 2, "duration"), frames * frame, frame)
            << track.adts;
        EXPECT_EQ(testproc::stream_number(FFPROBE, out, track.map + 2, "sample_rate"), track.rate);
    }
    // The mono stream's track says 1 channel in its configuration. (The
    // sample entry's channel count stays 2: libavformat writes the MP4
    // template value whatever the track holds.)
    const Mp4Boxes boxes = read_mp4_boxes(out);
    ASSERT_EQ(boxes.tracks.size(), 4u);
    EXPECT_EQ(boxes.tracks[1].config_channels, 2);
    EXPECT_EQ(boxes.tracks[2].config_channels, 1);
    EXPECT_EQ(testproc::stream_number(FFPROBE, out, "2", "channels"), 1);
    EXPECT_NEAR(testproc::stream_number(FFPROBE, out, "3", "duration"),
                testproc::stream_number(FFPROBE, m4a, "a:0", "duration"), 1024.0 / 44100);
    EXPECT_EQ(packet_checksums(out, "0:3"), packet_checksums(m4a, "0:0"));
}

// Several -add in one run, as the engine builds each MP4: the same tracks,
// sample tables and frames as the same adds made one run at a time, also on
// top of an OUT that is already there.
TEST(MP4BoxTracks, SeveralAddsInOneRunEqualOneRunEach) {
    const FourInputs in;
    const std::string &video = in.video, &adts0 = in.adts0, &adts1 = in.adts1, &m4a = in.m4a;
    const testproc::TempDir& dir = in.dir;

    const std::string one_each = (dir / "one-each.mp4").string();
    const std::string one_run = (dir / "one-run.mp4").string();
    const std::vector<std::string> inputs = {video, adts0, adts1, m4a};
    for (const std::string& input : inputs)
        ASSERT_NO_FATAL_FAILURE(add(input, one_each));
    ASSERT_NO_FATAL_FAILURE(add({video, adts0, adts1, m4a}, one_run));
    check_layout(one_run);

    // Whatever a player reads: each track's samples, their times and flags,
    // and the top-level layout, with the same index boxes.
    const std::string entries = "stream=codec_type,codec_name,time_base,nb_frames,sample_rate,channels";
    EXPECT_EQ(testproc::probe(FFPROBE, one_run, entries), testproc::probe(FFPROBE, one_each, entries));
    // The video lasts its 60 frames of 1001/24000 s. (Copied again for each
    // later add, it loses part of its last frame's time.)
    EXPECT_EQ(testproc::stream_number(FFPROBE, one_run, "v:0", "duration_ts"), 60 * 1001);
    for (size_t track = 0; track < inputs.size(); ++track) {
        const std::string map = "0:" + std::to_string(track);
        EXPECT_EQ(packet_checksums(one_run, map), packet_checksums(one_each, map)) << "track " << track;
        EXPECT_EQ(testproc::decoded_frame_md5s(FFMPEG, one_run, map), testproc::decoded_frame_md5s(FFMPEG, one_each, map))
            << "track " << track;
    }
    const Mp4Boxes run_boxes = read_mp4_boxes(one_run), each_boxes = read_mp4_boxes(one_each);
    EXPECT_EQ(run_boxes.top_level, each_boxes.top_level);
    ASSERT_EQ(run_boxes.tracks.size(), each_boxes.tracks.size());
    for (size_t i = 0; i < run_boxes.tracks.size(); ++i) {
        EXPECT_EQ(run_boxes.tracks[i].handler, each_boxes.tracks[i].handler);
        EXPECT_EQ(run_boxes.tracks[i].tkhd_flags, each_boxes.tracks[i].tkhd_flags);
        EXPECT_EQ(run_boxes.tracks[i].alternate_group, each_boxes.tracks[i].alternate_group);
    }

    // Onto an OUT that exists: its tracks first, then the new ones in order.
    const std::string grown = (dir / "grown.mp4").string();
    ASSERT_NO_FATAL_FAILURE(add(video, grown));
    ASSERT_NO_FATAL_FAILURE(add({adts1, adts0}, grown));
    EXPECT_EQ(testproc::probe(FFPROBE, grown, "stream=codec_type,sample_rate"),
              (std::vector<testproc::ProbeEntries>{{{"codec_type", "video"}},
                                                   {{"codec_type", "audio"}, {"sample_rate", "48000"}},
                                                   {{"codec_type", "audio"}, {"sample_rate", "44100"}}}));
    EXPECT_EQ(packet_checksums(grown, "0:0"), packet_checksums(one_each, "0:0"));
    check_layout(grown);
}

// As for an MP3 source: the tracks come from the encoder's M4A files, each
// of them enabled there; then the whole file is added to an audio-only one.
TEST(MP4BoxTracks, KeepsOneAudioGroupForEncodedAndCopiedTracks) {
    testproc::TempDir dir;
    const std::string video = (dir / "v.264").string();
    const std::string wav = (dir / "a.wav").string();
    const std::string m4a0 = (dir / "a0.m4a").string();
    const std::string m4a1 = (dir / "a1.m4a").string();
    const std::string adts = (dir / "a.aac").string();
    const std::string out = (dir / "out.mp4").string();
    const std::string second = (dir / "second.mp4").string();
    make_h264(video, 1.0);
    make_lame_wav(wav, 1.0, 44100, 2);
    for (const std::string& m4a : {m4a0, m4a1})
        ASSERT_EQ(testproc::run({NERO_AAC_ENC, "-br", "128000", "-if", wav, "-of", m4a}, UNDER_TEST).exit_status, 0);
    make_adts(adts, 1.0, 44100, 1);

    for (const std::string& input : {video, m4a0, m4a1})
        ASSERT_NO_FATAL_FAILURE(add(input, out));
    check_layout(out);

    ASSERT_NO_FATAL_FAILURE(add(adts, second));
    ASSERT_NO_FATAL_FAILURE(add(out, second));
    EXPECT_EQ(codec_types(second), (std::vector<std::string>{"audio", "video", "audio", "audio"}));
    check_layout(second);
}

// The MP3 streams of a PMP file beside its video, in one run: every MP3
// track in the audio group, with its own channel count, which stays when
// the file is grown by another run.
TEST(MP4BoxTracks, AddsTwoMp3StreamsAfterTheVideo) {
    testproc::TempDir dir;
    const std::string video = (dir / "v.264").string();
    const std::string stereo = (dir / "a0.mp3").string();
    const std::string mono = (dir / "a1.mp3").string();
    const std::string out = (dir / "out.mp4").string();
    make_h264(video, 2.0);
    make_mp3(stereo, 2.0, 44100, 2, {"-t", "-b", "128"});
    make_mp3(mono, 2.0, 22050, 1, {"-t", "-b", "64"});

    ASSERT_NO_FATAL_FAILURE(add({video, stereo, mono}, out));
    check_layout(out);
    EXPECT_EQ(codec_types(out), (std::vector<std::string>{"video", "audio", "audio"}));
    for (const auto& [mp3, map] : {std::pair{stereo, "0:1"}, std::pair{mono, "0:2"}})
        EXPECT_TRUE(testproc::decoded_pcm(FFMPEG, out, map) == testproc::decoded_pcm(FFMPEG, mp3, "0:a:0")) << mp3;
    const Mp4Boxes boxes = read_mp4_boxes(out);
    ASSERT_EQ(boxes.tracks.size(), 3u);
    EXPECT_EQ(boxes.tracks[1].sample_entry_channels, 2);
    EXPECT_EQ(boxes.tracks[2].sample_entry_channels, 1);

    const std::string grown = (dir / "grown.mp4").string();
    ASSERT_NO_FATAL_FAILURE(add(mono, grown));
    ASSERT_NO_FATAL_FAILURE(add(video, grown));
    check_layout(grown);
    EXPECT_EQ(codec_types(grown), (std::vector<std::string>{"audio", "video"}));
    EXPECT_EQ(read_mp4_boxes(grown).tracks.at(0).sample_entry_channels, 1);
    EXPECT_EQ(packet_checksums(grown, "0:0"), packet_checksums(out, "0:2"));
}

TEST(MP4BoxTracks, StartsAnAudioOnlyFileFromAdts) {
    testproc::TempDir dir;
    const std::string adts = (dir / "a.aac").string();
    const std::string out = (dir / "a.mp4").string();
    make_adts(adts, 1.0, 22050, 2);
    ASSERT_NO_FATAL_FAILURE(add(adts, out));
    EXPECT_EQ(testproc::probe(FFPROBE, out, "stream=codec_type,profile,sample_rate,channels"),
              (std::vector<testproc::ProbeEntries>{
                  {{"codec_type", "audio"}, {"profile", "LC"}, {"sample_rate", "22050"}, {"channels", "2"}}}));
    EXPECT_EQ(testproc::decoded_frame_md5s(FFMPEG, out, "0:a:0"), testproc::decoded_frame_md5s(FFMPEG, adts, "0:a:0"));
}

}  // namespace
}  // namespace outside_test
