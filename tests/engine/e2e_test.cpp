// tovrane-cli with the real tools of AppDir on real media, checked by decoding.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>

#include <sstream>

#include <fcntl.h>

#include "files/LockName.h"
#include "gstreamer_frames.h"
#include "interleave.h"
#include "media_frames.h"
#include "mp4_boxes.h"
#include "pmp_writer.h"
#include "e2e_fixture.h"

using namespace engine_test;

namespace {

// The rate the video track's time stamps give (ffprobe's r_frame_rate), e.g. "24000/1001".
std::string VideoRate(const fs::path& file) { return Probe(file, "v:0", "r_frame_rate"); }

TEST_F(EndToEnd, AacAndMp3SourcesGiveFrameExactMp4s) {
    fs::copy_file(MEDIA / "aac2.pmp", work_ / "aac2.pmp");
    fs::copy_file(MEDIA / "mp3.pmp", work_ / "mp3.pmp");
    const testproc::Result result = Cli({"--bitrate", "192K", "--fps", "29.970", "aac2.pmp", "mp3.pmp"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"aac2.pmp", "aac2.mp4", "mp3.pmp", "mp3.mp4"}));

    const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(FrameHashes(work_ / "aac2.mp4"), source);
    EXPECT_EQ(FrameHashes(work_ / "mp3.mp4"), source);
    // A second reader, apart from FFmpeg's: the same pictures, the first at the start.
    for (const char* mp4 : {"aac2.mp4", "mp3.mp4"}) {
        const testproc::GStreamerFrames shown =
            testproc::gstreamer_frames(testproc::on_path("gst-launch-1.0"), (work_ / mp4).string());
        EXPECT_EQ(shown.md5s, source) << mp4;
        EXPECT_GE(shown.segment_start, 0) << mp4;
        EXPECT_EQ(shown.first_pts, shown.segment_start) << mp4;
    }
    EXPECT_EQ(Streams(work_ / "aac2.mp4"),
              (std::vector<std::string>{"video h264 30000/1001", "audio aac 44100", "audio aac 44100"}));
    EXPECT_EQ(Streams(work_ / "mp3.mp4"), (std::vector<std::string>{"video h264 30000/1001", "audio aac 44100"}));
}

// Every fixture converts, its MP4 checked against it on the way, with its
// MP3 audio encoded again and kept; --verify then finds each MP4 identical,
// and one whose source is another file differs.
TEST_F(EndToEnd, EveryFixturePassesTheCheckAndVerifySaysSo) {
    const std::vector<std::string> names = {"aac2.pmp", "mp3.pmp", "mp3-2.pmp", "mp3-10.pmp", "aac-mono.pmp",
                                            "mp3-mono.pmp"};
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(Copy(name));
    for (const bool keep : {false, true}) {
        const std::string shown = keep ? "MP3 kept" : "MP3 encoded again";
        std::vector<std::string> arguments = {"--fps", "29.970"};
        if (keep) arguments.push_back("--keep-mp3");
        arguments.insert(arguments.end(), names.begin(), names.end());
        const testproc::Result converted = Cli(arguments, std::chrono::minutes(3));
        EXPECT_EQ(converted.exit_status, 0) << shown << converted.out << converted.err;
        EXPECT_EQ(converted.out, "恭喜你，成功转换了 6 个文件\n每个 MP4 都已逐帧与源文件核对\n") << shown;

        arguments.front() = "--verify";
        arguments.erase(arguments.begin() + 1);
        const testproc::Result verified = Cli(arguments, std::chrono::minutes(3));
        std::string identical;
        for (const std::string& path : paths) identical += path + ": 一致\n";
        EXPECT_EQ(verified.exit_status, 0) << shown << verified.err;
        EXPECT_EQ(verified.out, identical) << shown;
    }
    // The MP4 of two AAC streams against the source of one MP3 stream.
    fs::rename(work_ / "aac2.mp4", work_ / "mp3.mp4");
    const testproc::Result other = Cli({"--verify", "--keep-mp3", "mp3.pmp"});
    EXPECT_EQ(other.exit_status, 1);
    EXPECT_TRUE(other.out.starts_with(paths[1] + ": ")) << other.out;
    EXPECT_NE(other.out, paths[1] + ": 一致\n");
}

TEST_F(EndToEnd, NonPmpFileFailsAsSuchAndAnEmptyFolderAddsNothing) {
    write_file(work_ / "text.pmp", "this is not a PMP file\n");
    fs::create_directory(work_ / "folder.pmp");
    const testproc::Result result = Cli({"text.pmp", "folder.pmp"});
    EXPECT_EQ(result.exit_status, 1);
    const std::string text = (work_ / "text.pmp").string();
    EXPECT_EQ(result.out, "转换中发生错误...........................\n[" + text + "]\n不是 PMP 文件\n");
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"text.pmp", "folder.pmp"}));
}

// --- what every common player needs -------------------------------------------

TEST_F(EndToEnd, MonoSourcesGiveOneChannelTracks) {
    Copy("aac-mono.pmp");
    Copy("mp3-mono.pmp");
    const testproc::Result result = Cli({"--fps", "29.970", "aac-mono.pmp", "mp3-mono.pmp"});
    ASSERT_EQ(result.exit_status, 0) << result.out;
    for (const char* mp4 : {"aac-mono.mp4", "mp3-mono.mp4"}) {
        EXPECT_EQ(Probe(work_ / mp4, "a:0", "channels"), "1") << mp4;
        EXPECT_EQ(Probe(work_ / mp4, "a:0", "channel_layout"), "mono") << mp4;
    }
    // The AAC frames are copied: they decode to the very samples of the source.
    EXPECT_EQ(DecodedHashes(work_ / "aac-mono.mp4", "0:a:0"), DecodedHashes(MEDIA / "am.aac", "0:a:0"));
    // The MP3 is encoded anew: as long as its source, but for the MP3 encoder's
    // delay and padding, which the decoder drops.
    const double source = std::stod(Probe(MEDIA / "mm.mp3", "a:0", "duration"));
    EXPECT_NEAR(std::stod(Probe(work_ / "mp3-mono.mp4", "a:0", "duration")), source, 2 * 1152.0 / 44100);
}

TEST_F(EndToEnd, MoovFirstAndOneAudioGroupWithTheFirstTrackEnabled) {
    const struct {
        const char* source;
        size_t audioTracks;
    } CASES[] = {{"aac-mono.pmp", 1}, {"aac2.pmp", 2}, {"mp3.pmp", 1}, {"mp3-2.pmp", 2}};
    for (const auto& c : CASES) {
        Copy(c.source);
        const testproc::Result result = Cli({"--fps", "29.970", c.source});
        ASSERT_EQ(result.exit_status, 0) << result.out;
        const std::string mp4 = fs::path(c.source).replace_extension(".mp4").string();
        const testmp4::Mp4Boxes layout = testmp4::read_mp4_boxes((work_ / mp4).string());
        const auto& boxes = layout.top_level;
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
        const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end()) << mp4;
        EXPECT_LT(moov, mdat) << mp4;

        ASSERT_EQ(layout.tracks.size(), 1 + c.audioTracks) << mp4;
        EXPECT_EQ(layout.tracks[0].handler, "vide") << mp4;
        EXPECT_EQ(layout.tracks[0].alternate_group, 0) << mp4;
        EXPECT_TRUE(layout.tracks[0].tkhd_flags & 1) << mp4;
        for (size_t i = 1; i < layout.tracks.size(); ++i) {
            EXPECT_EQ(layout.tracks[i].handler, "soun") << mp4;
            EXPECT_NE(layout.tracks[i].alternate_group, 0) << mp4;
            EXPECT_EQ(layout.tracks[i].alternate_group, layout.tracks[1].alternate_group) << mp4;
            EXPECT_EQ((layout.tracks[i].tkhd_flags & 1) != 0, i == 1) << mp4 << " track " << i;
        }
    }
}

// A copy of the real AppDir in `app` whose tools run behind wrappers: each
// run appends a line of the tool's name and arguments to `log`
// ("MP4Box|-fps|29.970|...|") and then runs the real tool; the checker runs unlogged.
fs::path LoggingAppDir(const fs::path& app) {
    const fs::path log = app / "tools.log";
    fs::copy_file(APP_DIR / "tovrane-cli", app / "tovrane-cli");
    fs::copy_file(APP_DIR / "tovrane-verify", app / "tovrane-verify");
    for (const std::string tool : {"Quorvil", "MP4Box", "lame", "neroAacEnc_SSE2"}) {
        // One write per line, as two streams' tools run side by side.
        write_file(app / tool, "#!/bin/sh\nline=$(printf '%s|' " + tool + " \"$@\")\nprintf '%s\\n' \"$line\" >>'" +
                                   log.string() + "'\nexec '" + (APP_DIR / tool).string() + "' \"$@\"\n");
        fs::permissions(app / tool, fs::perms::owner_all);
    }
    return log;
}

// The lines of a log, in no order: jobs and streams run side by side.
std::multiset<std::string> LogLines(const fs::path& log) {
    std::multiset<std::string> lines;
    std::istringstream text(read_file(log).value_or(""));
    for (std::string line; std::getline(text, line);) lines.insert(line);
    return lines;
}

// The splitter's and the multiplexer's runs for source P with these audio
// streams ("aac", "m4a", "mp3"), on the work files in its private folder.
std::multiset<std::string> SplitAndMuxRuns(const std::string& P, size_t streams, const std::string& kind) {
    std::string mux = "MP4Box|-fps|29.970|-add|work.264|";
    for (size_t n = 0; n < streams; ++n) mux += "-add|work." + std::to_string(n) + "." + kind + "|";
    return {"Quorvil|" + P + "|--output-prefix=work|", mux + "work.mux.mp4|"};
}

// The decoder's and the encoder's runs for each stream of an MP3 source.
std::multiset<std::string> CompressRuns(size_t streams, const std::string& bitrate) {
    std::multiset<std::string> runs;
    for (size_t n = 0; n < streams; ++n) {
        const std::string stream = "work." + std::to_string(n);
        runs.insert("lame|--decode|" + stream + ".mp3|" + stream + ".wav|");
        runs.insert("neroAacEnc_SSE2|-br|" + bitrate + "|-if|" + stream + ".wav|-of|" + stream + ".m4a|");
    }
    return runs;
}

// With the real tools behind wrappers: one multiplexer run per file, with the
// video and then every audio stream in order.
TEST_F(EndToEnd, OneMultiplexerRunPerFileNamesEveryTrackInOrder) {
    TempDir app;
    const fs::path log = LoggingAppDir(app.path());
    const std::string aac = Copy("aac2.pmp"), mp3 = Copy("mp3-2.pmp");

    const testproc::Result result =
        testproc::run({(app / "tovrane-cli").string(), "--fps", "29.970", "aac2.pmp", "mp3-2.pmp"},
                      ProgramOptions(work_.path()));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::multiset<std::string> runs = SplitAndMuxRuns(aac, 2, "aac");
    runs.merge(SplitAndMuxRuns(mp3, 2, "m4a"));
    runs.merge(CompressRuns(2, "128000"));
    EXPECT_EQ(LogLines(log), runs);
    const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
    for (const char* mp4 : {"aac2.mp4", "mp3-2.mp4"}) {
        EXPECT_EQ(FrameHashes(work_ / mp4), source) << mp4;
        EXPECT_EQ(Streams(work_ / mp4).size(), 3u) << mp4;
    }
}

// The streams of an MP3 source are compressed side by side: the MP4 is the
// one the same tools give run by hand, one stream after another.
TEST_F(EndToEnd, Mp3StreamsSideBySideGiveTheMp4OfOneAfterAnother) {
    const std::string P = Copy("mp3-2.pmp", "clip.pmp");
    const testproc::Result result = Cli({"--fps", "29.970", "clip.pmp"});
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;

    TempDir byHand;
    const std::string H = (byHand / "clip.pmp").string();
    fs::copy_file(MEDIA / "mp3-2.pmp", H);
    const auto tool = [](const char* name) { return (APP_DIR / name).string(); };
    ASSERT_EQ(testproc::run({tool("Quorvil"), H}, ProgramOptions(byHand.path())).exit_status, 0);
    std::vector<std::string> mux = {tool("MP4Box"), "-fps", "29.970", "-add", H + ".264"};
    for (const std::string n : {"0", "1"}) {
        const std::string stream = H + "." + n;
        ASSERT_EQ(
            testproc::run({tool("lame"), "--decode", stream + ".mp3", stream + ".wav"}, ProgramOptions()).exit_status,
            0);
        ASSERT_EQ(testproc::run({tool("neroAacEnc_SSE2"), "-br", "128000", "-if", stream + ".wav", "-of",
                                 stream + ".m4a"},
                                ProgramOptions())
                      .exit_status,
                  0);
        mux.insert(mux.end(), {"-add", stream + ".m4a"});
    }
    mux.push_back((byHand / "clip.mp4").string());
    ASSERT_EQ(testproc::run(mux, ProgramOptions()).exit_status, 0);

    EXPECT_TRUE(read_file(work_ / "clip.mp4") == read_file(byHand / "clip.mp4")) << "differs from the one made by hand";
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"clip.pmp", "clip.mp4"}));
    EXPECT_EQ(Streams(work_ / "clip.mp4"),
              (std::vector<std::string>{"video h264 30000/1001", "audio aac 44100", "audio aac 44100"}));
}

// --- MP3 kept as it is ------------------------------------------------------------

// The frames of a test stream, ADTS without its headers or MP3, as an MP4 holds them.
std::vector<std::string> SourceFrames(const std::string& name) {
    const auto bytes = *testfile::read_file<testpmp::Bytes>((MEDIA / name).string());
    const testmedia::AudioFrames cut = name.ends_with(".mp3") ? testmedia::mp3_frames(bytes) : testmedia::adts_frames(bytes);
    EXPECT_EQ(cut.error, "") << name;
    std::vector<std::string> frames;
    for (const testpmp::Bytes& frame : cut.frames) frames.emplace_back(frame.begin(), frame.end());
    return frames;
}

// Two MP3 sources with --bitrate copy and an AAC one in the same batch: only
// the splitter and the multiplexer run, every audio track holds its stream's
// frames as they are, in the source's order, and starts with the video.
TEST_F(EndToEnd, CopiedAudioTracksAreTheSourceFramesAndNoEncoderRuns) {
    const struct {
        const char* source;
        std::vector<std::string> streams;
        const char* kind;  // what the splitter writes and the MP4 holds
        double frameSeconds;
    } CASES[] = {
        {"mp3-2.pmp", {"m0.mp3", "m1.mp3"}, "mp3", 1152.0 / 44100},
        {"mp3-10.pmp",
         {"m0.mp3", "m1.mp3", "m2.mp3", "m3.mp3", "m4.mp3", "m5.mp3", "m6.mp3", "m7.mp3", "m8.mp3", "m9.mp3"},
         "mp3", 1152.0 / 44100},
        {"aac2.pmp", {"a0.aac", "a1.aac"}, "aac", 1024.0 / 44100},
    };
    TempDir app;
    const fs::path log = LoggingAppDir(app.path());
    std::vector<std::string> arguments = {(app / "tovrane-cli").string(), "--bitrate", "copy", "--fps", "29.970"};
    std::multiset<std::string> runs;
    std::set<std::string> left;
    for (const auto& c : CASES) {
        runs.merge(SplitAndMuxRuns(Copy(c.source), c.streams.size(), c.kind));
        arguments.push_back(c.source);
        left.insert({c.source, fs::path(c.source).replace_extension(".mp4").string()});
    }
    const testproc::Result result = testproc::run(arguments, ProgramOptions(work_.path()));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 3 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    EXPECT_EQ(LogLines(log), runs);
    EXPECT_EQ(Listing(work_.path()), left);

    const std::vector<std::string> video = FrameHashes(MEDIA / "v.264");
    for (const auto& c : CASES) {
        const fs::path mp4 = (work_ / c.source).replace_extension(".mp4");
        EXPECT_EQ(FrameHashes(mp4), video) << c.source;
        std::vector<std::string> streams = {"video h264 30000/1001"};
        streams.insert(streams.end(), c.streams.size(), std::string("audio ") + c.kind + " 44100");
        EXPECT_EQ(Streams(mp4), streams) << c.source;

        const testmp4::Mp4Boxes layout = testmp4::read_mp4_boxes(mp4.string());
        ASSERT_EQ(layout.tracks.size(), 1 + c.streams.size()) << c.source;
        const double videoStart = testproc::stream_number(FFPROBE, mp4.string(), "v:0", "start_time");
        for (size_t n = 0; n < c.streams.size(); ++n) {
            const std::vector<std::string> frames = SourceFrames(c.streams[n]);
            ASSERT_FALSE(frames.empty()) << c.streams[n];
            EXPECT_TRUE(testmp4::track_samples(mp4.string(), layout.tracks[1 + n]) == frames)
                << c.source << " track " << 1 + n << " is not " << c.streams[n] << " frame for frame";
            const std::string stream = "a:" + std::to_string(n);
            EXPECT_NEAR(testproc::stream_number(FFPROBE, mp4.string(), stream, "start_time"), videoStart,
                        c.frameSeconds)
                << c.source << " " << stream;
        }
    }
}

// A bit rate after --bitrate copy takes the MP3 route back: decoded and encoded at that rate.
TEST_F(EndToEnd, BitrateAfterCopyEncodesTheMp3Again) {
    TempDir app;
    const fs::path log = LoggingAppDir(app.path());
    const std::string P = Copy("mp3-2.pmp");
    const testproc::Result result = testproc::run(
        {(app / "tovrane-cli").string(), "--bitrate", "copy", "--bitrate", "192K", "--fps", "29.970", "mp3-2.pmp"},
        ProgramOptions(work_.path()));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::multiset<std::string> runs = SplitAndMuxRuns(P, 2, "m4a");
    runs.merge(CompressRuns(2, "192000"));
    EXPECT_EQ(LogLines(log), runs);
    EXPECT_EQ(Streams(work_ / "mp3-2.mp4"),
              (std::vector<std::string>{"video h264 30000/1001", "audio aac 44100", "audio aac 44100"}));
}

// --- nothing lost ---------------------------------------------------------------

// aac2.pmp with frame 10 of stream 1 replaced, as a PMP in the work folder.
std::string PmpWithBrokenFrame(const fs::path& folder, const testpmp::Bytes& replacement) {
    const auto video = testfile::read_file<testpmp::Bytes>((MEDIA / "v.264").string());
    std::vector<std::vector<testpmp::Bytes>> audio;
    for (const char* name : {"a0.aac", "a1.aac"})
        audio.push_back(testmedia::adts_frames(*testfile::read_file<testpmp::Bytes>((MEDIA / name).string())).frames);
    audio[1][10] = replacement;
    testpmp::File file;
    file.audio_stream_count = 2;
    file.packets = testpmp::interleave(testmedia::split_access_units(*video), audio, testpmp::Timing{}).packets;
    const fs::path path = folder / "broken.pmp";
    testfile::write_file(path.string(), testpmp::serialise(file));
    return path.string();
}

TEST_F(EndToEnd, BrokenAacFrameKeepsBothTracksInTime) {
    const struct {
        const char* name;
        testpmp::Bytes frame;
    } CASES[] = {
        {"EmptyFrame", {}},
        {"Garbage", testpmp::Bytes(200, 0xA5)},
    };
    const auto source0 = DecodedHashes(MEDIA / "a0.aac", "0:a:0");
    const auto source1 = DecodedHashes(MEDIA / "a1.aac", "0:a:0");
    for (const auto& c : CASES) {
        PmpWithBrokenFrame(work_.path(), c.frame);
        const testproc::Result result = Cli({"--fps", "29.970", "broken.pmp"});
        ASSERT_EQ(result.exit_status, 0) << c.name << result.out;
        const fs::path mp4 = work_ / "broken.mp4";
        EXPECT_EQ(FrameHashes(mp4), FrameHashes(MEDIA / "v.264")) << c.name;
        EXPECT_EQ(DecodedHashes(mp4, "0:a:0"), source0) << c.name;
        // Stream 1 as long as its source, a frame for each of the source's.
        EXPECT_EQ(Probe(mp4, "a:1", "nb_frames"), std::to_string(source1.size())) << c.name;
        // Only the replaced frame, and the one that overlaps it, decode otherwise;
        // a decoder drops a frame of garbage.
        const auto track1 = DecodedHashes(mp4, "0:a:1");
        ASSERT_LE(track1.size(), source1.size()) << c.name;
        ASSERT_GE(track1.size() + 1, source1.size()) << c.name;
        const size_t dropped = source1.size() - track1.size();
        for (size_t i = 0; i < source1.size(); ++i) {
            if (i < 10) EXPECT_EQ(track1[i], source1[i]) << c.name << " frame " << i;
            if (i > 11) EXPECT_EQ(track1[i - dropped], source1[i]) << c.name << " frame " << i;
        }
        fs::remove(work_ / "broken.pmp");
        fs::remove(mp4);
    }
}

// --- files the program does not own -------------------------------------------

enum class Plant { Link, Fifo };

struct PlantCase {
    const char* name;
    const char* source;  // test media converted as clip.pmp
    const char* suffix;  // what is planted at clip.pmp + suffix
    Plant plant;
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

// Names beside the input that older work files had: none is used any more.
const PlantCase PLANTS[] = {
    {"LinkAtVideo", "aac2.pmp", ".264", Plant::Link},
    {"LinkAtAudio", "aac2.pmp", ".0.aac", Plant::Link},
    {"LinkAtDecoderOutput", "mp3.pmp", ".0.wav", Plant::Link},
    {"LinkAtEncoderOutput", "mp3.pmp", ".0.m4a.part", Plant::Link},
    {"LinkAtMuxFile", "aac2.pmp", ".mux.mp4", Plant::Link},
    {"LinkAtLock", "aac2.pmp", ".lock", Plant::Link},
    {"FifoAtVideo", "aac2.pmp", ".264", Plant::Fifo},
};

class PlantedNames : public EndToEnd, public ::testing::WithParamInterface<PlantCase> {};

// What stands there is never written through, read or removed; a link at the
// lock makes the file busy; the batch goes on.
TEST_P(PlantedNames, AreNeverWrittenThroughAndTheBatchGoesOn) {
    const PlantCase& c = GetParam();
    TempDir elsewhere;
    const fs::path victim = elsewhere / "victim";
    write_file(victim, "not yours\n");
    const std::string P = Copy(c.source, "clip.pmp");
    Copy("aac2.pmp", "next.pmp");
    if (c.plant == Plant::Link)
        fs::create_symlink(victim, P + c.suffix);
    else
        ASSERT_EQ(mkfifo((P + c.suffix).c_str(), 0600), 0);

    const testproc::Result result = Cli({"clip.pmp", "next.pmp"}, std::chrono::seconds(30));
    const bool lock = std::string(c.suffix) == ".lock";
    EXPECT_EQ(result.exit_status, lock ? 1 : 0) << result.out << result.err;
    EXPECT_EQ(read_file(victim), "not yours\n");
    std::set<std::string> expected = {"clip.pmp", "clip.pmp" + std::string(c.suffix), "next.pmp", "next.mp4"};
    if (lock) {
        EXPECT_EQ(result.out, FAILED + PrintedEntry(P, "文件正在被另一个程序转换") + "1 个文件已转换\n");
    } else {
        expected.insert("clip.mp4");
        EXPECT_EQ(FrameHashes(work_ / "clip.mp4"), FrameHashes(MEDIA / "v.264"));
    }
    EXPECT_EQ(Listing(work_.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(, PlantedNames, ::testing::ValuesIn(PLANTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, InputsThatAreNoFilesFailAtOnceAndTheBatchGoesOn) {
    ASSERT_EQ(mkfifo((work_ / "fifo.pmp").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", work_ / "device.pmp");
    Copy("aac2.pmp", "next.pmp");
    const testproc::Result result = Cli({"fifo.pmp", "device.pmp", "next.pmp"}, std::chrono::seconds(30));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, FAILED + PrintedEntry((work_ / "fifo.pmp").string(), "不是普通文件") +
                              PrintedEntry((work_ / "device.pmp").string(), "不是普通文件") + "1 个文件已转换\n");
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"fifo.pmp", "device.pmp", "next.pmp", "next.mp4"}));
}

TEST_F(EndToEnd, SecondRunOfAFileBeingConvertedFailsAtOnce) {
    const std::string P = Copy("long.pmp");
    testproc::Result second;
    double secondTook = 0;
    const testproc::Result first =
        testproc::run(CliCommand({"--fps", "29.970", "long.pmp"}), ProgramOptions(work_.path(), [&](pid_t) {
            // The first run holds the lock and is in the encoder.
            ASSERT_TRUE(WaitFor([&] { return InWorkFolder(work_.path(), "work.0.wav"); }));
            const auto start = std::chrono::steady_clock::now();
            second = Cli({"long.pmp"});
            secondTook = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }, LONG_RUN));
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_EQ(second.out, FAILED + PrintedEntry(P, "文件正在被另一个程序转换"));
    EXPECT_NE(second.err.find("being converted by another run"), std::string::npos) << second.err;
    EXPECT_LT(secondTook, 2.0);

    EXPECT_EQ(first.exit_status, 0) << first.out;
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"long.pmp", "long.mp4"}));
    EXPECT_EQ(Streams(work_ / "long.mp4"), (std::vector<std::string>{"video h264 30000/1001", "audio aac 44100"}));
}

TEST_F(EndToEnd, DiskFullDuringAnAudioAddFailsTheFileAndLeavesNoMp4) {
    // How large the MP4 grows, from a conversion without a limit.
    TempDir free;
    fs::copy_file(MEDIA / "aac2.pmp", free / "aac2.pmp");
    ASSERT_EQ(testproc::run(CliCommand({"aac2.pmp"}), ProgramOptions(free.path())).exit_status, 0);
    const auto complete = fs::file_size(free / "aac2.mp4");

    // Room for every file but the MP4 with its last audio track.
    const std::string P = Copy("aac2.pmp", "clip.pmp");
    const std::string limit = "--fsize=" + std::to_string(complete - 20000);
    std::vector<std::string> argv = {"prlimit", limit, "--"};
    for (const std::string& argument : CliCommand({"clip.pmp"})) argv.push_back(argument);
    const testproc::Result result = testproc::run(argv, ProgramOptions(work_.path()));
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_EQ(result.out, FAILED + PrintedEntry(P, "合成MP4失败..."));
    EXPECT_EQ(Listing(work_.path()), std::set<std::string>{"clip.pmp"});
}

TEST_F(EndToEnd, KilledMultiplexerLeavesNothingAndARerunConverts) {
    const std::string P = Copy("long.pmp");
    const testproc::Result killed =
        testproc::run(CliCommand({"--fps", "29.970", "long.pmp"}), ProgramOptions(work_.path(), [&](pid_t) {
            // The multiplexer is writing the video.
            ASSERT_TRUE(WaitFor([&] { return InWorkFolder(work_.path(), "work.mux.mp4.part"); }));
            for (pid_t tool : testproc::processes_with({.argument = "work.264", .cwd = work_.path().string()}))
                kill(tool, SIGKILL);
        }));
    EXPECT_EQ(killed.exit_status, 1);
    EXPECT_EQ(killed.out, FAILED + PrintedEntry(P, "合成MP4失败..."));
    EXPECT_EQ(Listing(work_.path()), std::set<std::string>{"long.pmp"});

    const testproc::Result rerun = Cli({"--fps", "29.970", "long.pmp"}, LONG_RUN);
    EXPECT_EQ(rerun.exit_status, 0) << rerun.out;
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"long.pmp", "long.mp4"}));
}

// --- the frame rate of each header ---------------------------------------------

// A copy of the test media whose header says a frame lasts duration / scale seconds.
void CopyWithRate(const fs::path& source, const fs::path& copy, uint32_t duration, uint32_t scale) {
    fs::copy_file(source, copy);
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(24);
    file.write(HeaderStart(duration, scale).data() + 24, 8);
}

struct RateCase {
    const char* name;
    uint32_t duration, scale;
    const char* track;  // the video track's rate
};

class HeaderRate : public EndToEnd {
protected:
    void ConvertsWithTheirRates(const std::vector<RateCase>& cases) {
        std::vector<std::string> names;
        for (const RateCase& c : cases) {
            CopyWithRate(MEDIA / "aac2.pmp", work_ / c.name, c.duration, c.scale);
            names.push_back(c.name);
        }
        const testproc::Result result = Cli(names);
        EXPECT_EQ(result.exit_status, 0) << result.out;
        const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
        ASSERT_FALSE(source.empty());
        for (const RateCase& c : cases) {
            const fs::path mp4 = (work_ / c.name).replace_extension(".mp4");
            EXPECT_EQ(VideoRate(mp4), c.track) << c.name;
            EXPECT_EQ(Streams(mp4).size(), 3u) << c.name;
            EXPECT_EQ(FrameHashes(mp4), source) << c.name;
        }
    }
};

TEST_F(HeaderRate, NtscRatesAndTheFallBack) {
    ConvertsWithTheirRates({
        {"ntsc.pmp", 1001, 30000, "30000/1001"},
        {"film.pmp", 1001, 24000, "24000/1001"},
        {"fast.pmp", 2002, 120000, "60000/1001"},
        {"zero.pmp", 0, 25, "24000/1001"},
        {"too-fast.pmp", 1, 5000, "24000/1001"},
    });
}

TEST_F(HeaderRate, OtherRatesAsFractions) {
    // tovrane-cli passes these as N/D; a multiplexer that reads only decimals refuses them.
    const testproc::Result probe = testproc::run({(APP_DIR / "MP4Box").string(), "-fps", "25/1", "-add",
                                                  (MEDIA / "v.264").string(), (work_ / "probe.mp4").string()},
                                                 ProgramOptions());
    fs::remove(work_ / "probe.mp4");
    if (probe.exit_status != 0) GTEST_SKIP() << "needs the MP4Box stand-in's N/D form of -fps (MP4Box -fps 25/1 refused)";
    ConvertsWithTheirRates({
        {"pal.pmp", 1, 25, "25/1"},
        {"cinema.pmp", 1, 24, "24/1"},
        {"odd.pmp", 1001, 25000, "25000/1001"},
    });
}

// --- several files at once -------------------------------------------------------

TEST_F(EndToEnd, TwoJobsGiveTheMp4sReportAndStatusOfOne) {
    fs::copy_file(MEDIA / "aac2.pmp", work_ / "a.pmp");
    write_file(work_ / "b.pmp", "this is not a PMP file\n");
    fs::copy_file(MEDIA / "mp3.pmp", work_ / "c.pmp");
    fs::copy_file(MEDIA / "mp3.pmp", work_ / "d.pmp");
    const std::vector<std::string> files = {"a.pmp", "b.pmp", "c.pmp", "d.pmp"};

    std::vector<std::string> arguments = {"--jobs", "1"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const testproc::Result one = Cli(arguments);
    std::map<std::string, std::string> oneMp4s;
    for (const char* name : {"a.mp4", "c.mp4", "d.mp4"}) {
        oneMp4s[name] = read_file(work_ / name).value_or("");
        fs::remove(work_ / name);
    }
    arguments[1] = "2";
    const testproc::Result two = Cli(arguments);

    EXPECT_EQ(one.exit_status, 1);
    EXPECT_EQ(one.out, "转换中发生错误...........................\n[" + (work_ / "b.pmp").string() +
                           "]\n不是 PMP 文件\n3 个文件已转换\n");
    EXPECT_EQ(two.exit_status, one.exit_status);
    EXPECT_EQ(two.out, one.out);
    EXPECT_EQ(Listing(work_.path()),
              (std::set<std::string>{"a.pmp", "a.mp4", "b.pmp", "c.pmp", "c.mp4", "d.pmp", "d.mp4"}));
    const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
    for (const auto& [name, bytes] : oneMp4s) {
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(read_file(work_ / name) == bytes) << name << " differs from the one of a single job";
        EXPECT_EQ(FrameHashes(work_ / name), source) << name;
    }
}

// --- every frame accounted for ---------------------------------------------------

// The bytes of the packets of a PMP file: where packet i ends.
std::vector<uint64_t> PacketEnds(const fs::path& pmp) {
    const testpmp::Bytes bytes = *testfile::read_file<testpmp::Bytes>(pmp.string());
    const auto word = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    const uint32_t count = word(12);
    std::vector<uint64_t> ends;
    uint64_t end = 56 + 4 * uint64_t(count);
    for (uint32_t i = 0; i < count; ++i) ends.push_back(end += word(56 + 4 * i) >> 1);
    return ends;
}

// The pictures of the first k access units of a raw H.264 stream, decoded.
std::vector<std::string> FirstUnitsHashes(const fs::path& video, size_t k, const fs::path& folder) {
    const std::vector<testpmp::Bytes> units =
        testmedia::split_access_units(*testfile::read_file<testpmp::Bytes>(video.string()));
    testpmp::Bytes stream;
    for (size_t i = 0; i < k; ++i) stream.insert(stream.end(), units[i].begin(), units[i].end());
    const fs::path part = folder / "first-units.264";
    testfile::write_file(part.string(), stream);
    std::vector<std::string> hashes = FrameHashes(part);
    fs::remove(part);
    return hashes;
}

TEST_F(EndToEnd, IncompleteSourcesConvertTheirWholePacketsUnderTheirOwnName) {
    const std::vector<uint64_t> ends = PacketEnds(MEDIA / "aac2.pmp");
    const size_t frames = ends.size();
    const size_t middle = frames * 6 / 10;
    const struct {
        const char* name;
        uint64_t size;  // bytes kept
        size_t whole;   // packets whole in them
    } CASES[] = {
        {"InTheIndex", 56 + 4 * 10, 0},
        {"InPacket1", ends[0] - 1, 0},
        {"InTheMiddle", ends[middle - 1] + 7, middle},
    };
    TempDir scratch;
    for (const auto& c : CASES) {
        const std::string P = Copy("aac2.pmp", "clip.pmp");
        fs::resize_file(P, c.size);
        // A good MP4 of an earlier run, and a partial one of another.
        write_file(work_ / "clip.mp4", "earlier\n");
        write_file(work_ / "clip.incomplete.mp4", "older partial\n");
        const testproc::Result result = Cli({"clip.pmp"});
        EXPECT_EQ(result.exit_status, 1) << c.name;
        EXPECT_EQ(result.out, FAILED + PrintedEntry(P, "文件不完整：只转换了 " + std::to_string(c.whole) + "/" +
                                                            std::to_string(frames) + " 帧..."))
            << c.name;
        EXPECT_EQ(read_file(work_ / "clip.mp4"), "earlier\n") << c.name;
        if (c.whole == 0) {
            EXPECT_EQ(read_file(work_ / "clip.incomplete.mp4"), "older partial\n") << c.name;
        } else {
            EXPECT_EQ(FrameHashes(work_ / "clip.incomplete.mp4"), FirstUnitsHashes(MEDIA / "v.264", c.whole, scratch.path()))
                << c.name;
            EXPECT_EQ(Streams(work_ / "clip.incomplete.mp4").size(), 3u) << c.name;
        }
        EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"clip.pmp", "clip.mp4", "clip.incomplete.mp4"}))
            << c.name;
        for (const char* name : {"clip.pmp", "clip.mp4", "clip.incomplete.mp4"}) fs::remove(work_ / name);
    }

    // The same entry in English.
    const std::string P = Copy("aac2.pmp", "clip.pmp");
    fs::resize_file(P, ends[middle - 1] + 7);
    ScopedEnv english;
    english.Set("LANG", "en_US.UTF-8");
    const testproc::Result result = Cli({"clip.pmp"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "Errors during conversion:\n[" + P + "]\nThe file is incomplete: converted " +
                              std::to_string(middle) + " of " + std::to_string(frames) + " frames\n");
}

TEST_F(EndToEnd, WholeAndOverlongSourcesConvertAndNonPmpFilesFailAsSuch) {
    Copy("aac2.pmp", "exact.pmp");
    const std::string longer = Copy("aac2.pmp", "longer.pmp");
    ASSERT_TRUE(write_file(longer, read_file(longer).value() + std::string(1000, '\x5a')));
    write_file(work_ / "text.pmp", "this is not a PMP file\n");
    write_file(work_ / "short.pmp", std::string("pmpm") + std::string(26, '\x01'));
    const testproc::Result result = Cli({"exact.pmp", "longer.pmp", "text.pmp", "short.pmp"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, FAILED + PrintedEntry((work_ / "text.pmp").string(), "不是 PMP 文件") +
                              PrintedEntry((work_ / "short.pmp").string(), "不是 PMP 文件") + "2 个文件已转换\n");
    const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
    EXPECT_EQ(FrameHashes(work_ / "exact.mp4"), source);
    EXPECT_EQ(FrameHashes(work_ / "longer.mp4"), source);
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"exact.pmp", "exact.mp4", "longer.pmp", "longer.mp4",
                                                            "text.pmp", "short.pmp"}));
}

// --- seek points -----------------------------------------------------------------

// The display times of the video's packets (section "packet", field "flags")
// or decoded pictures ("frame", "pict_type") whose field begins with value, as ffprobe reads them.
std::set<double> TimesWith(const fs::path& mp4, const std::string& section, const std::string& field,
                           const std::string& value) {
    std::set<double> times;
    for (testproc::ProbeEntries& shown : testproc::probe(FFPROBE, mp4.string(), section + "=pts_time," + field, "v:0"))
        if (shown[field].starts_with(value)) times.insert(std::stod(shown["pts_time"]));
    return times;
}

// The display times of the samples GStreamer's MP4 reader (qtdemux) presents as key units.
std::vector<double> GStreamerKeyUnitTimes(const fs::path& mp4) {
    const testproc::Result result = testproc::run(
        {"gst-launch-1.0", "-v", "filesrc", "location=" + mp4.string(), "!", "qtdemux", "!", "fakesink", "silent=false"},
        ProgramOptions());
    std::vector<double> times;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t pts = line.find(", pts: ");
        if (line.find("chain") == std::string::npos || pts == std::string::npos) continue;
        if (line.find("delta-unit") != std::string::npos) continue;
        const std::string clock = line.substr(pts + 7, 17);  // H:MM:SS.NNNNNNNNN
        times.push_back((std::stod(clock.substr(0, 1)) * 60 + std::stod(clock.substr(2, 2))) * 60 +
                        std::stod(clock.substr(5)));
    }
    return times;
}

// Where a key-frame seek to `target` seconds lands among these key times: the last at or before it.
double KeyFrameSeek(const std::vector<double>& keyTimes, double target) {
    double landed = -1;
    for (double t : keyTimes)
        if (t <= target) landed = std::max(landed, t);
    return landed;
}

TEST_F(EndToEnd, OpenGopPicturesOfISlicesStaySeekPoints) {
    // x264 as ffmpeg runs it with open GOPs: recovery-point SEI, SPS and PPS before each I picture.
    const fs::path stream = work_ / "open-gop.264";
    const testproc::Result made = testproc::run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                                 "testsrc2=size=320x240:rate=25", "-t", "10", "-pix_fmt", "yuv420p",
                                                 "-c:v", "libx264", "-x264-params", "open-gop=1:keyint=50", "-f",
                                                 "h264", stream.string()},
                                                ProgramOptions());
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const testpmp::Bytes withSets = *testfile::read_file<testpmp::Bytes>(stream.string());
    const std::vector<testpmp::Bytes> audio = {
        testmedia::adts_frames(*testfile::read_file<testpmp::Bytes>((MEDIA / "a0.aac").string())).frames};
    const struct {
        const char* name;
        testpmp::Bytes video;
    } CASES[] = {{"repeated", withSets}, {"absent", testmedia::without_sei(withSets, true)}};
    for (const auto& c : CASES) {
        testpmp::File file;
        file.audio_stream_count = 1;
        file.rate_num = 25;
        file.rate_den = 1;
        testpmp::Timing timing;
        timing.fps_num = 25;
        timing.fps_den = 1;
        file.packets = testpmp::interleave(testmedia::split_access_units(c.video), {audio}, timing).packets;
        const fs::path pmp = work_ / (std::string(c.name) + ".pmp");
        ASSERT_TRUE(testfile::write_file(pmp.string(), testpmp::serialise(file)));
        const testproc::Result result = Cli({pmp.filename().string()});
        ASSERT_EQ(result.exit_status, 0) << c.name << result.out;
        const fs::path mp4 = fs::path(pmp).replace_extension(".mp4");

        const std::set<double> syncTimes = TimesWith(mp4, "packet", "flags", "K");
        EXPECT_EQ(syncTimes.size(), 5u) << c.name;
        EXPECT_EQ(syncTimes, TimesWith(mp4, "frame", "pict_type", "I")) << c.name;
        // A key-frame seek to 8.1 s lands within 2 s before it.
        for (const double landed : {testproc::first_frame_after_seek(testproc::on_path("ffmpeg"), mp4.string(), 8.1),
                                     KeyFrameSeek(GStreamerKeyUnitTimes(mp4), 8.1)}) {
            EXPECT_GE(landed, 8.1 - 2) << c.name;
            EXPECT_LE(landed, 8.1) << c.name;
        }
    }
}

// --- long names ------------------------------------------------------------------

// A file name of exactly `bytes` bytes ending in `ending`: `fill` repeated, topped up with "x".
std::string NameOf(size_t bytes, const std::string& fill, const std::string& ending = ".pmp") {
    std::string name;
    while (name.size() + fill.size() + ending.size() <= bytes) name += fill;
    name.append(bytes - ending.size() - name.size(), 'x');
    return name + ending;
}

TEST_F(EndToEnd, LongNamesConvertFrameExact) {
    std::vector<std::string> names;
    for (const size_t bytes : {242, 243, 250, 255})
        for (const char* fill : {"a", "视频"})
            for (const char* source : {"aac2.pmp", "mp3.pmp"}) {
                // Apart by their beginnings, so no two share an output.
                names.push_back(Copy(source, NameOf(bytes, std::string(source).substr(0, 3) + fill)));
            }
    std::vector<std::string> arguments = {"--jobs", "2"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    const testproc::Result result = Cli(arguments, std::chrono::minutes(5));
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 " + std::to_string(names.size()) + " 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    std::set<std::string> expected;
    const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
    for (const std::string& P : names) {
        const fs::path mp4 = fs::path(P).replace_extension(".mp4");
        expected.insert(fs::path(P).filename());
        expected.insert(mp4.filename());
        EXPECT_EQ(FrameHashes(mp4), source) << P.size();
        EXPECT_EQ(Streams(mp4).size(), P.find("/aac") != std::string::npos ? 3u : 2u) << P.size();
    }
    EXPECT_EQ(Listing(work_.path()), expected);
}

TEST_F(EndToEnd, LongNamesThatShareTheirBeginningConvertSideBySide) {
    const std::string common = NameOf(240, "视");
    const std::string first = Copy("aac2.pmp", common + NameOf(15, "b"));
    const std::string second = Copy("aac2.pmp", common + NameOf(15, "c"));
    const testproc::Result result = Cli({"--jobs", "2", first, second});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    for (const std::string& P : {first, second})
        EXPECT_EQ(FrameHashes(fs::path(P).replace_extension(".mp4")), FrameHashes(MEDIA / "v.264"));
    EXPECT_EQ(Listing(work_.path()).size(), 4u);
}

TEST_F(EndToEnd, SecondRunOfALongNamedFileFailsAtOnce) {
    const std::string P = Copy("long.pmp", NameOf(250, "视"));
    testproc::Result second;
    const testproc::Result first =
        testproc::run(CliCommand({"--fps", "29.970", P}), ProgramOptions(work_.path(), [&](pid_t) {
            ASSERT_TRUE(WaitFor([&] { return InWorkFolder(work_.path(), "work.0.wav"); }));
            second = Cli({P});
        }, LONG_RUN));
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_EQ(second.out, FAILED + PrintedEntry(P, "文件正在被另一个程序转换"));
    EXPECT_EQ(first.exit_status, 0) << first.out;
    EXPECT_EQ(Listing(work_.path()),
              (std::set<std::string>{fs::path(P).filename(), fs::path(P).replace_extension(".mp4").filename()}));
}

TEST_F(EndToEnd, AnOutputNameTooLongFailsAtTheMp4) {
    // Without a ".pmp" ending the output appends ".mp4": 256 bytes.
    const std::string P = Copy("aac2.pmp", NameOf(252, "a", "x"));
    const testproc::Result result = Cli({P});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, FAILED + PrintedEntry(P, "合成MP4失败..."));
    EXPECT_EQ(Listing(work_.path()), std::set<std::string>{fs::path(P).filename()});
}

// --- an output folder ------------------------------------------------------------

// A file system without symbolic links (FAT through a loop device, or where
// the kernel has no FAT, exFAT through FUSE) mounted on folder for one test;
// Mounted() is false where neither the tools nor the mounting are there.
class ScopedLinklessDisk {
public:
    ScopedLinklessDisk(const fs::path& image, const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder);
        write_file(image, "");
        fs::resize_file(image, 32 << 20);
        mounted_ = MountFat(image) || MountExfat(image);
    }
    ~ScopedLinklessDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
        // Busy until FUSE lets go: then it frees itself.
        if (!loopDevice_.empty()) Run({"losetup", "-d", loopDevice_});
    }
    ScopedLinklessDisk(const ScopedLinklessDisk&) = delete;
    ScopedLinklessDisk& operator=(const ScopedLinklessDisk&) = delete;

    bool Mounted() const { return mounted_; }

private:
    static testproc::Result Run(const std::vector<std::string>& argv) {
        if (testproc::on_path(argv[0]).empty()) return {};
        return testproc::run(argv, {.err = testproc::Stderr::Capture});
    }
    bool MountFat(const fs::path& image) {
        return Run({"mkfs.vfat", image.string()}).exit_status == 0 &&
               Run({"mount", "-t", "vfat", "-o", "loop", image.string(), folder_.string()}).exit_status == 0;
    }
    bool MountExfat(const fs::path& image) {
        if (Run({"mkfs.exfat", image.string()}).exit_status != 0) return false;
        const testproc::Result loop = Run({"losetup", "-f", "--show", image.string()});
        if (loop.exit_status != 0) return false;
        loopDevice_ = loop.out.substr(0, loop.out.find('\n'));
        return Run({"mount.exfat-fuse", loopDevice_, folder_.string()}).exit_status == 0;
    }

    fs::path folder_;
    std::string loopDevice_;
    bool mounted_ = false;
};

// The PMP files of the test media in folder "in" of work, read-only where a
// read-only mount can be made.
class OutputDirTest : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        if (IsSkipped()) return;
        fs::create_directories(in_);
        fs::create_directories(out_);
        for (const char* name : {"aac2.pmp", "mp3.pmp"}) fs::copy_file(MEDIA / name, in_ / name);
        readOnly_.emplace(in_);
    }
    // Both converted into folder frame for frame, and nothing else left there or beside them.
    void ExpectConvertedInto(const fs::path& folder, const testproc::Result& result) {
        EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
        EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n每个 MP4 都已逐帧与源文件核对\n");
        EXPECT_EQ(Listing(folder), (std::set<std::string>{"aac2.mp4", "mp3.mp4"}));
        const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
        ASSERT_FALSE(source.empty());
        for (const char* mp4 : {"aac2.mp4", "mp3.mp4"}) EXPECT_EQ(FrameHashes(folder / mp4), source) << mp4;
        EXPECT_EQ(Streams(folder / "aac2.mp4").size(), 3u);
        EXPECT_EQ(Listing(in_), (std::set<std::string>{"aac2.pmp", "mp3.pmp"}));
    }

    const fs::path in_ = work_ / "in";
    const fs::path out_ = work_ / "out";
    std::optional<ScopedReadOnly> readOnly_;
};

// A folder that cannot be written converts into the output folder; without
// one its files fail before any tool, naming the folder.
TEST_F(OutputDirTest, ReadOnlyFolderConvertsIntoTheOutputFolder) {
    if (!readOnly_->Mounted()) GTEST_SKIP() << "no read-only mount can be made here";
    ExpectConvertedInto(out_, Cli({"--output-dir", "out", "in"}));

    const testproc::Result beside = Cli({"in/aac2.pmp"});
    EXPECT_EQ(beside.exit_status, 1);
    EXPECT_EQ(beside.out, FAILED + PrintedEntry((in_ / "aac2.pmp").string(), "无法写入文件夹：" + in_.string()));
    EXPECT_EQ(beside.err.find("分离视频和音频数据"), std::string::npos) << beside.err;
}

TEST_F(OutputDirTest, MissingOutputFolderExitsWith2) {
    const testproc::Result result = Cli({"--output-dir", "missing", "in"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find((work_ / "missing").string()), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"in", "out"}));
}

// Where the output folder holds no links and keeps no modes (FAT, exFAT), the
// private work folder serves as well.
TEST_F(OutputDirTest, FolderWithoutLinksConvertsThere) {
    const ScopedLinklessDisk disk(work_ / "disk.img", out_);
    if (!disk.Mounted()) GTEST_SKIP() << "neither FAT nor exFAT can be made and mounted here";
    ASSERT_NE(symlink("in", (out_ / "link").c_str()), 0) << "this file system holds links";
    ExpectConvertedInto(out_, Cli({"--output-dir", out_.string(), "in"}));
}

// --- dates -----------------------------------------------------------------------

TEST_F(EndToEnd, KeepDateGivesTheMp4TheSourcesModificationTime) {
    const std::string P = Copy("aac2.pmp", "clip.pmp");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, P.c_str(), times, 0), 0);
    const auto mtime = [](const fs::path& path) {
        struct stat info;
        stat(path.c_str(), &info);
        return std::pair(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    };
    ASSERT_EQ(Cli({"--keep-date", "clip.pmp"}).exit_status, 0);
    EXPECT_EQ(mtime(work_ / "clip.mp4"), mtime(P));
    ASSERT_EQ(Cli({"clip.pmp"}).exit_status, 0);
    EXPECT_NE(mtime(work_ / "clip.mp4"), mtime(P));
}

}  // namespace

namespace {

// On a small file system of its own: two files that do not fit there at once
// convert one after the other, the second waiting for room; a file whose work
// cannot fit even alone is still begun and fails where the disk fills,
// leaving nothing behind, with the full disk as its cause.
TEST_F(EndToEnd, FilesWaitForRoomOnASmallDisk) {
    const struct {
        const char* name;
        uint64_t diskBytes;
        std::vector<std::string> files;
        const char* report;  // {P}: a.pmp's path, {D}: the disk's folder
        bool waited;
        std::set<std::string> left;
    } CASES[] = {
        {"TwoThatFitOneAtATime", 1600 * 1024, {"a.pmp", "b.pmp"}, "恭喜你，成功转换了 2 个文件\n每个 MP4 都已逐帧与源文件核对\n", true,
         {"a.pmp", "a.mp4", "b.pmp", "b.mp4"}},
        {"OneTooBigEvenAlone", 700 * 1024, {"a.pmp"}, "转换中发生错误...........................\n[{P}]\n磁盘空间不足：{D}\n",
         false, {"a.pmp"}},
    };
    for (const auto& c : CASES) {
        const fs::path disk = work_ / c.name;
        const ScopedTmpfs tmpfs(disk, c.diskBytes);
        if (!tmpfs.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        for (const std::string& name : c.files) fs::copy_file(MEDIA / "aac2.pmp", disk / name);
        std::vector<std::string> arguments = {"--jobs", "2"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const testproc::Result result =
            testproc::run(CliCommand(arguments), ProgramOptions(disk, {}, std::chrono::minutes(1)));
        std::string report = WithPath(c.report, (disk / "a.pmp").string());
        if (const size_t at = report.find("{D}"); at != std::string::npos) report.replace(at, 3, disk.string());
        EXPECT_EQ(result.out, report) << c.name;
        EXPECT_EQ(result.err.find("处理：等待磁盘空间") != std::string::npos, c.waited) << c.name << result.err;
        EXPECT_EQ(Listing(disk), c.left) << c.name;
        if (c.waited) {
            for (const char* mp4 : {"a.mp4", "b.mp4"}) EXPECT_EQ(FrameHashes(disk / mp4), FrameHashes(MEDIA / "v.264"));
        }
    }
}

// What each stage of a conversion of an MP3 source writes, from the same
// tools run by hand: the split streams, the WAVs, the M4As, the MP4 (of the
// MP3 kept, where encode is false).
struct TStageBytes {
    uint64_t Split = 0, Wav = 0, M4a = 0, Mp4 = 0;
};

TStageBytes StageBytesByHand(const fs::path& scratch, const char* source, bool encode = true) {
    const auto tool = [](const char* name) { return (APP_DIR / name).string(); };
    const std::string P = (scratch / source).string();
    fs::copy_file(MEDIA / source, P);
    TStageBytes bytes;
    EXPECT_EQ(testproc::run({tool("Quorvil"), P}, ProgramOptions(scratch)).exit_status, 0);
    bytes.Split = fs::file_size(P + ".264");
    std::vector<std::string> mux = {tool("MP4Box"), "-fps", "23.976", "-add", P + ".264"};
    for (int n = 0; fs::exists(P + "." + std::to_string(n) + ".mp3"); ++n) {
        const std::string stream = P + "." + std::to_string(n);
        bytes.Split += fs::file_size(stream + ".mp3");
        if (!encode) {
            mux.insert(mux.end(), {"-add", stream + ".mp3"});
            continue;
        }
        EXPECT_EQ(testproc::run({tool("lame"), "--decode", stream + ".mp3", stream + ".wav"}, ProgramOptions()).exit_status, 0);
        EXPECT_EQ(testproc::run({tool("neroAacEnc_SSE2"), "-br", "128000", "-if", stream + ".wav", "-of", stream + ".m4a"},
                                ProgramOptions())
                      .exit_status,
                  0);
        bytes.Wav += fs::file_size(stream + ".wav");
        bytes.M4a += fs::file_size(stream + ".m4a");
        mux.insert(mux.end(), {"-add", stream + ".m4a"});
    }
    mux.push_back(P + ".mp4");
    EXPECT_EQ(testproc::run(mux, ProgramOptions()).exit_status, 0);
    bytes.Mp4 = fs::file_size(P + ".mp4");
    return bytes;
}

// A disk that fills during each stage: the entry names the full disk, also
// where the tool removes what it wrote at once and leaves megabytes free
// (the split and the multiplexer of the 10-minute file); the input and an
// MP4 there before stay as they were, and nothing is left.
TEST_F(EndToEnd, EveryStageNamesAFullDisk) {
    TempDir scratch;
    fs::create_directories(scratch / "ten");
    fs::create_directories(scratch / "long");
    const TStageBytes ten = StageBytesByHand(scratch / "ten", "mp3-10.pmp");
    const TStageBytes kept = StageBytesByHand(scratch / "long", "long.pmp", false);
    const struct {
        const char* stage;
        const char* source;
        std::vector<std::string> options;
        uint64_t diskBytes;
    } CASES[] = {
        {"split", "long.pmp", {"--bitrate", "copy"}, kept.Split / 2},
        {"decode", "mp3-10.pmp", {}, ten.Split + ten.Wav / 2},
        {"encode", "mp3-10.pmp", {}, ten.Split + ten.Wav + ten.M4a / 2},
        {"multiplexer", "long.pmp", {"--bitrate", "copy"}, kept.Split + kept.Mp4 / 2},
    };
    for (const auto& c : CASES) {
        const std::string P = Copy(c.source, "clip.pmp");
        const fs::path disk = work_ / c.stage;
        const ScopedTmpfs tmpfs(disk, c.diskBytes);
        if (!tmpfs.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        write_file(disk / "clip.mp4", "earlier\n");
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--output-dir", disk.string(), "clip.pmp"});
        const testproc::Result result = Cli(arguments, std::chrono::minutes(3));
        EXPECT_EQ(result.exit_status, 1) << c.stage;
        EXPECT_EQ(result.out, FAILED + PrintedEntry(P, "磁盘空间不足：" + disk.string())) << c.stage << " " << result.err;
        EXPECT_EQ(Listing(disk), std::set<std::string>{"clip.mp4"}) << c.stage;
        EXPECT_EQ(read_file(disk / "clip.mp4"), "earlier\n") << c.stage;
        EXPECT_TRUE(read_file(P) == read_file(MEDIA / c.source)) << c.stage;
        fs::remove(P);
    }
}

// Four files at once on a disk too small for them all: each either converts
// whole or fails naming the full disk, and nothing is left of the others.
TEST_F(EndToEnd, FilesSideBySideOnAFullDiskNameIt) {
    TempDir scratch;
    const TStageBytes bytes = StageBytesByHand(scratch.path(), "mp3-10.pmp");
    const fs::path disk = work_ / "disk";
    const ScopedTmpfs tmpfs(disk, (bytes.Split + bytes.Wav + bytes.M4a + bytes.Mp4) * 3 / 2);
    if (!tmpfs.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    std::vector<std::string> arguments = {"--jobs", "4", "--output-dir", disk.string()};
    for (const char* name : {"a.pmp", "b.pmp", "c.pmp", "d.pmp"}) arguments.push_back(Copy("mp3-10.pmp", name));
    const testproc::Result result = Cli(arguments, std::chrono::minutes(3));
    std::set<std::string> left;
    for (const char* stem : {"a", "b", "c", "d"}) {
        const std::string P = (work_ / (std::string(stem) + ".pmp")).string();
        EXPECT_TRUE(read_file(P) == read_file(MEDIA / "mp3-10.pmp"));
        if (fs::exists(disk / (std::string(stem) + ".mp4"))) {
            left.insert(std::string(stem) + ".mp4");
            EXPECT_EQ(Streams(disk / (std::string(stem) + ".mp4")).size(), 11u) << stem;
        } else {
            EXPECT_NE(result.out.find(PrintedEntry(P, "磁盘空间不足：" + disk.string())), std::string::npos)
                << stem << "\n" << result.out;
        }
    }
    EXPECT_EQ(Listing(disk), left);
}

}  // namespace
