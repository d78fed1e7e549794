// tovrane-cli with the real tools of AppDir on real media, checked by decoding.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "ToolCheck.h"
#include "decoded_frames.h"
#include "test_support.h"

using namespace engine_test;

namespace {

const fs::path APP_DIR = TOVRANE_REAL_APPDIR;
const fs::path MEDIA = TOVRANE_E2E_MEDIA;

// The MD5 of every decoded video frame, in output order.
std::vector<std::string> FrameHashes(const fs::path& file) {
    return testproc::decoded_frame_md5s(testproc::on_path("ffmpeg"), file.string(), "0:v:0");
}

// One line per stream: its type and rate, e.g. "video 30000/1001", "audio 44100".
std::vector<std::string> Streams(const fs::path& file) {
    const ProgramResult result =
        RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name,sample_rate,avg_frame_rate",
                    "-of", "default=noprint_wrappers=1", file.string()});
    std::vector<std::string> streams;
    std::string type, codec, rate, frameRate;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "codec_name") codec = value;
        if (key == "codec_type") type = value;
        if (key == "sample_rate") rate = value;
        if (key == "avg_frame_rate") {
            streams.push_back(type + " " + codec + " " + (type == "video" ? value : rate));
        }
    }
    return streams;
}

// The rate the video track's time stamps give (ffprobe's r_frame_rate), e.g. "24000/1001".
std::string VideoRate(const fs::path& file) {
    const ProgramResult result = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "stream=r_frame_rate", "-of", "csv=p=0", file.string()});
    return result.out.substr(0, result.out.find('\n'));
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (!tovrane::CheckTools(APP_DIR.string() + "/", missing)) GTEST_SKIP() << missing;
        for (const char* name : {"aac2.pmp", "mp3.pmp", "v.264"}) {
            if (!fs::exists(MEDIA / name)) GTEST_SKIP() << "no test media " << (MEDIA / name);
        }
    }
    ProgramResult Cli(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {(APP_DIR / "tovrane-cli").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProgram(argv, work_.path());
    }
    TempDir work_;
};

TEST_F(EndToEnd, AacAndMp3SourcesGiveFrameExactMp4s) {
    fs::copy_file(MEDIA / "aac2.pmp", work_ / "aac2.pmp");
    fs::copy_file(MEDIA / "mp3.pmp", work_ / "mp3.pmp");
    const ProgramResult result = Cli({"--bitrate", "192K", "--fps", "29.970", "aac2.pmp", "mp3.pmp"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n");
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"aac2.pmp", "aac2.mp4", "mp3.pmp", "mp3.mp4"}));

    const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(FrameHashes(work_ / "aac2.mp4"), source);
    EXPECT_EQ(FrameHashes(work_ / "mp3.mp4"), source);
    EXPECT_EQ(Streams(work_ / "aac2.mp4"),
              (std::vector<std::string>{"video h264 30000/1001", "audio aac 44100", "audio aac 44100"}));
    EXPECT_EQ(Streams(work_ / "mp3.mp4"), (std::vector<std::string>{"video h264 30000/1001", "audio aac 44100"}));
}

TEST_F(EndToEnd, NonPmpFileFailsAtTheVideoAndAnEmptyFolderAddsNothing) {
    WriteText(work_ / "text.pmp", "this is not a PMP file\n");
    fs::create_directory(work_ / "folder.pmp");
    const ProgramResult result = Cli({"text.pmp", "folder.pmp"});
    EXPECT_EQ(result.exitCode, 1);
    const std::string text = (work_ / "text.pmp").string();
    EXPECT_EQ(result.out, "转换中发生错误...........................\n[" + text + "]\n导出视频数据失败...\n");
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"text.pmp", "folder.pmp"}));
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
        const ProgramResult result = Cli(names);
        EXPECT_EQ(result.exitCode, 0) << result.out;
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
    const ProgramResult probe = RunProgram(
        {(APP_DIR / "MP4Box").string(), "-fps", "25/1", "-add", (MEDIA / "v.264").string(), (work_ / "probe.mp4").string()});
    fs::remove(work_ / "probe.mp4");
    if (probe.exitCode != 0) GTEST_SKIP() << "needs the MP4Box stand-in's N/D form of -fps (MP4Box -fps 25/1 refused)";
    ConvertsWithTheirRates({
        {"pal.pmp", 1, 25, "25/1"},
        {"cinema.pmp", 1, 24, "24/1"},
        {"odd.pmp", 1001, 25000, "25000/1001"},
    });
}

// --- several files at once -------------------------------------------------------

TEST_F(EndToEnd, TwoJobsGiveTheMp4sReportAndStatusOfOne) {
    fs::copy_file(MEDIA / "aac2.pmp", work_ / "a.pmp");
    WriteText(work_ / "b.pmp", "this is not a PMP file\n");
    fs::copy_file(MEDIA / "mp3.pmp", work_ / "c.pmp");
    fs::copy_file(MEDIA / "mp3.pmp", work_ / "d.pmp");
    const std::vector<std::string> files = {"a.pmp", "b.pmp", "c.pmp", "d.pmp"};

    std::vector<std::string> arguments = {"--jobs", "1"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const ProgramResult one = Cli(arguments);
    std::map<std::string, std::string> oneMp4s;
    for (const char* name : {"a.mp4", "c.mp4", "d.mp4"}) {
        oneMp4s[name] = ReadText(work_ / name);
        fs::remove(work_ / name);
    }
    arguments[1] = "2";
    const ProgramResult two = Cli(arguments);

    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(one.out, "转换中发生错误...........................\n[" + (work_ / "b.pmp").string() + "]\n导出视频数据失败...\n");
    EXPECT_EQ(two.exitCode, one.exitCode);
    EXPECT_EQ(two.out, one.out);
    EXPECT_EQ(Listing(work_.path()),
              (std::set<std::string>{"a.pmp", "a.mp4", "b.pmp", "c.pmp", "c.mp4", "d.pmp", "d.mp4"}));
    const std::vector<std::string> source = FrameHashes(MEDIA / "v.264");
    for (const auto& [name, bytes] : oneMp4s) {
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(ReadText(work_ / name) == bytes) << name << " differs from the one of a single job";
        EXPECT_EQ(FrameHashes(work_ / name), source) << name;
    }
}

}  // namespace
