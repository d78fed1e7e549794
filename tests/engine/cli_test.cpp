// tovrane-cli against the fake tools: options, exit codes, texts, signals.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "fake_tools.h"
#include "test_support.h"

using namespace engine_test;

namespace {

const std::string FAILED = "转换中发生错误...........................\n";

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program looks for its tools beside itself, so a copy sits among the fakes.
        fake_tools::Install(app_);
        fs::copy_file(TOVRANE_CLI, app_ / "tovrane-cli");
        fs::create_directories(work_);
        env_.Set("FAKE_LOG", log_.string());
    }
    std::string Input(const std::string& name) {
        WriteText(work_ / name, "pmp input\n");
        return (work_ / name).string();
    }
    std::vector<std::string> Command(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {(app_ / "tovrane-cli").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    ProgramResult Cli(const std::vector<std::string>& arguments) { return RunProgram(Command(arguments), work_); }
    std::vector<fake_tools::Call> Calls() const { return fake_tools::ReadLog(log_); }

    TempDir temp_;
    const fs::path app_ = temp_ / "app";
    const fs::path work_ = temp_ / "work";
    const fs::path log_ = temp_ / "calls.log";
    ScopedEnv env_;
};

TEST_F(CliTest, BadUsageExitsWith2) {
    const std::vector<std::vector<std::string>> CASES = {
        {},
        {"--fps", "25.000"},
        {"--bogus", "a.pmp"},
        {"-x", "a.pmp"},
        {"a.pmp", "--fps"},
        {"--fps", "0", "a.pmp"},
        {"--fps", "0.000", "a.pmp"},
        {"--fps", "-1", "a.pmp"},
        {"--fps", "25.", "a.pmp"},
        {"--fps", "abc", "a.pmp"},
        {"--bitrate", "100K", "a.pmp"},
        {"--bitrate", "128k", "a.pmp"},
        {"--bitrate", "0", "a.pmp"},
        {"--bitrate", "99999999999", "a.pmp"},
        {"--bitrate=", "a.pmp"},
        // What the multiplexer or the encoder would refuse.
        {"--fps", "1000.001", "a.pmp"},
        {"--fps", "12345", "a.pmp"},
        {"--fps", "25.0000000001", "a.pmp"},
        {"--fps", "0/1", "a.pmp"},
        {"--fps", "25/0", "a.pmp"},
        {"--fps", "2001/2", "a.pmp"},
        {"--fps", "1/2/3", "a.pmp"},
        {"--bitrate", "7999", "a.pmp"},
        {"--bitrate", "1000001", "a.pmp"},
    };
    for (const auto& arguments : CASES) {
        const ProgramResult result = Cli(arguments);
        const std::string shown = arguments.empty() ? "(none)" : arguments[0] + " " + arguments.back();
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_NE(result.err.find("usage: tovrane-cli [--fps RATE] [--bitrate RATE] FILE..."), std::string::npos) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CliTest, HelpPrintsUsage) {
    const ProgramResult result = Cli({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.starts_with("usage: tovrane-cli [--fps RATE] [--bitrate RATE] FILE...\n"));
    EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, RatesReachTheTools) {
    struct Case {
        std::vector<std::string> options;
        std::string bitrate;
        std::string frameRate;
    };
    const Case CASES[] = {
        {{}, "128000", "23.976"},
        {{"--bitrate", "192K", "--fps", "29.970"}, "192000", "29.970"},
        {{"--bitrate=256K", "--fps=25.000"}, "256000", "25.000"},
        {{"--bitrate", "96000", "--fps", "30"}, "96000", "30"},
        {{"--bitrate", "8000", "--fps", "30000/1001"}, "8000", "30000/1001"},
        {{"--bitrate", "1000000", "--fps", "1000"}, "1000000", "1000"},
        {{"--fps", "0.001"}, "128000", "0.001"},
    };
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3");
    const std::string P = Input("clip.pmp");
    for (const Case& c : CASES) {
        fs::remove(log_);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(P);
        const ProgramResult result = Cli(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const auto calls = Calls();
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[2], (fake_tools::Call{"neroAacEnc_SSE2", "-br", c.bitrate, "-if", P + ".0.wav", "-of", P + ".0.m4a"}));
        EXPECT_EQ(calls[3][2], c.frameRate);
        EXPECT_EQ(calls[4][2], c.frameRate);
    }
}

TEST_F(CliTest, MissingToolIsNamedAndNothingRuns) {
    fs::remove(app_ / "MP4Box");
    const ProgramResult result = Cli({Input("clip.pmp")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "缺少 \"" + (app_ / "MP4Box").string() + "\"\n");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CliTest, SuccessReportAndProgressLines) {
    Input("a.pmp");
    Input("b c.pmp");
    const ProgramResult result = Cli({"a.pmp", "b c.pmp"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n");
    EXPECT_EQ(result.err,
              "进度：a.pmp (1/2) 处理：\n"
              "进度：a.pmp (1/2) 处理：分离视频和音频数据\n"
              "进度：a.pmp (1/2) 处理：合成MP4\n"
              "进度：b c.pmp (2/2) 处理：\n"
              "进度：b c.pmp (2/2) 处理：分离视频和音频数据\n"
              "进度：b c.pmp (2/2) 处理：合成MP4\n");
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"a.pmp", "a.mp4", "b c.pmp", "b c.mp4"}));
}

TEST_F(CliTest, FailureReportListsTheLogLineByLine) {
    Input("a.pmp");
    const std::string b = Input("b.pmp");
    env_.Set("FAKE_MP4BOX", "fail");
    env_.Set("FAKE_MP4BOX_ON", "/b.pmp.264");
    const ProgramResult result = Cli({"a.pmp", "b.pmp"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, FAILED + "[" + b + "]\n合成MP4失败...\n");
}

TEST_F(CliTest, RelativeNamesBecomeFullPaths) {
    const std::string P = Input("-fps.pmp");
    const ProgramResult result = Cli({"--", "-fps.pmp"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls()[0], (fake_tools::Call{"Quorvil", P}));
    EXPECT_TRUE(fs::exists(work_ / "-fps.mp4"));
}

TEST_F(CliTest, SignalEndsTheRunningToolAndLeavesNothingBehind) {
    for (const int signal : {SIGINT, SIGTERM}) {
        fs::remove(log_);
        // A time no other process sleeps, to find the tool's own child.
        const std::string pause = "7.3" + std::to_string(signal);
        env_.Set("FAKE_MP4BOX_SLEEP", pause);
        const std::string first = Input("one.pmp");
        Input("two.pmp");
        std::chrono::steady_clock::time_point sent;
        const ProgramResult result = RunProgram(Command({"one.pmp", "two.pmp"}), work_, [&](pid_t pid) {
            // Signal once the multiplexer is running on the video.
            for (int i = 0; i < 500 && Calls().size() < 2; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sent = std::chrono::steady_clock::now();
            kill(pid, signal);
        });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();

        EXPECT_EQ(result.exitCode, 130) << signal;
        EXPECT_LT(seconds, 1.5) << signal;
        EXPECT_EQ(Calls().size(), 2u) << signal;
        EXPECT_EQ(result.out, FAILED + "[" + first + "]\n合成MP4失败...\n") << signal;
        EXPECT_EQ(Listing(work_), (std::set<std::string>{"one.pmp", "two.pmp"})) << signal;
        EXPECT_TRUE(ProcessesWith(pause).empty()) << signal;
    }
}

TEST_F(CliTest, ConversionOfTheSameFileElsewhereFailsAtOnce) {
    const std::string P = Input("clip.pmp");
    env_.Set("FAKE_MP4BOX_SLEEP", "3");
    ProgramResult second;
    const ProgramResult first = RunProgram(Command({"clip.pmp"}), work_, [&](pid_t) {
        for (int i = 0; i < 500 && Calls().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto start = std::chrono::steady_clock::now();
        second = Cli({"clip.pmp"});
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    });
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.out, FAILED + "[" + P + "]\n分离视频和音频数据失败...\n");
    EXPECT_NE(second.err.find(P + " is being converted by another run"), std::string::npos) << second.err;
    EXPECT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(Calls().size(), 3u);
    EXPECT_EQ(ReadText(work_ / "clip.mp4"), P + ".264\n" + P + ".0.aac\n");
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"clip.pmp", "clip.mp4"}));
}

TEST_F(CliTest, NamesThatShareAnOutputGetOneEach) {
    Input("clip.pmp");
    Input("clip.PMP");
    const ProgramResult result = Cli({"clip.pmp", "clip.PMP"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n");
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"clip.pmp", "clip.PMP", "clip.mp4", "clip.PMP.mp4"}));
    EXPECT_EQ(ReadText(work_ / "clip.PMP.mp4"), (work_ / "clip.PMP.264").string() + "\n" +
                                                   (work_ / "clip.PMP.0.aac").string() + "\n");
}

}  // namespace
