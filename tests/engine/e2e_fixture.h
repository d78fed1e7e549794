#pragma once
// What the end-to-end tests share: tovrane-cli with the real tools of AppDir
// in a folder of its own, the test media, and how media is checked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/ToolCheck.h"
#include "decoded_frames.h"
#include "ffprobe.h"
#include "test_support.h"

namespace engine_test {

inline const fs::path APP_DIR = TOVRANE_REAL_APPDIR;
inline const fs::path MEDIA = TOVRANE_E2E_MEDIA;

// The MD5 of every decoded frame of stream map ("0:a:1"), in output order.
inline std::vector<std::string> DecodedHashes(const fs::path& file, const std::string& map) {
    return testproc::decoded_frame_md5s(testproc::on_path("ffmpeg"), file.string(), map);
}

// The same for the video.
inline std::vector<std::string> FrameHashes(const fs::path& file) { return DecodedHashes(file, "0:v:0"); }

inline const std::string FFPROBE = testproc::on_path("ffprobe");

// Entry `entry` of the first stream `stream` selects ("a:1").
inline std::string Probe(const fs::path& file, const std::string& stream, const std::string& entry) {
    return testproc::stream_entry(FFPROBE, file.string(), stream, entry);
}

// One line per stream: its type and rate, e.g. "video 30000/1001", "audio 44100".
inline std::vector<std::string> Streams(const fs::path& file) {
    std::vector<std::string> streams;
    for (testproc::ProbeEntries& stream :
         testproc::probe(FFPROBE, file.string(), "stream=codec_type,codec_name,sample_rate,avg_frame_rate")) {
        const std::string& type = stream["codec_type"];
        streams.push_back(type + " " + stream["codec_name"] + " " +
                          (type == "video" ? stream["avg_frame_rate"] : stream["sample_rate"]));
    }
    return streams;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing;
        if (!tovrane::CheckTools(APP_DIR.string() + "/", missing)) GTEST_SKIP() << missing;
        for (const char* name : {"aac2.pmp", "mp3.pmp", "mp3-10.pmp", "v.264", "long.pmp"}) {
            if (!fs::exists(MEDIA / name)) GTEST_SKIP() << "no test media " << (MEDIA / name);
        }
    }
    static std::vector<std::string> CliCommand(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {(APP_DIR / "tovrane-cli").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    testproc::Result Cli(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout = std::chrono::minutes(1)) {
        return testproc::run(CliCommand(arguments), ProgramOptions(work_.path(), {}, timeout));
    }
    // A copy of a test file in the work folder; its full path.
    std::string Copy(const std::string& name, const std::string& as = "") {
        const fs::path to = work_ / (as.empty() ? name : as);
        fs::copy_file(MEDIA / name, to);
        return to.string();
    }
    TempDir work_;
};

inline const std::string FAILED = "转换中发生错误...........................\n";
// Time for the ten-minute MP3 file to convert on a busy machine.
constexpr auto LONG_RUN = std::chrono::minutes(4);

}  // namespace engine_test
