// tovrane-cli with the real tools of AppDir on real media, checked by decoding.

#include <gtest/gtest.h>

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

TEST_F(EndToEnd, NonPmpFileAndFolderFailAtTheVideo) {
    WriteText(work_ / "text.pmp", "this is not a PMP file\n");
    fs::create_directory(work_ / "folder.pmp");
    const ProgramResult result = Cli({"text.pmp", "folder.pmp"});
    EXPECT_EQ(result.exitCode, 1);
    const std::string text = (work_ / "text.pmp").string(), folder = (work_ / "folder.pmp").string();
    EXPECT_EQ(result.out, "转换中发生错误...........................\n[" + text + "]\n导出视频数据失败...\n[" + folder +
                              "]\n导出视频数据失败...\n");
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"text.pmp", "folder.pmp"}));
}

}  // namespace
