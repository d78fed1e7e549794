// tovrane-cli against the fake tools: options, exit codes, texts, signals.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "files/FileLock.h"
#include "tools/ToolSlots.h"
#include "fake_input.h"
#include "fake_tools.h"
#include "pmp_tree.h"
#include "test_support.h"

using namespace engine_test;

namespace {

const std::string FAILED = "转换中发生错误...........................\n";
const std::string USAGE_LINE =
    "usage: tovrane-cli [--fps RATE] [--bitrate RATE|copy] [--keep-mp3] [--jobs N]\n"
    "                   [--skip-existing] [--keep-date] [--no-verify]\n"
    "                   [--output-dir DIR] FILE...";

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
        write_file(work_ / name, testfile::FakePmp());
        return (work_ / name).string();
    }
    std::vector<std::string> Command(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv = {(app_ / "tovrane-cli").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    testproc::Result Cli(const std::vector<std::string>& arguments) {
        return testproc::run(Command(arguments), ProgramOptions(work_));
    }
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
        {"--fps", "AUTO", "a.pmp"},
        {"--jobs", "0", "a.pmp"},
        {"--jobs", "-1", "a.pmp"},
        {"--jobs", "1.5", "a.pmp"},
        {"--jobs", "two", "a.pmp"},
        {"--jobs", "65", "a.pmp"},
        {"--jobs", "99999999999", "a.pmp"},
        {"--jobs=", "a.pmp"},
        {"-j", "", "a.pmp"},
        {"a.pmp", "-j"},
        {"-j2", "a.pmp"},
        {"--skip-existing=yes", "a.pmp"},
        {"--bitrate", "COPY", "a.pmp"},
        {"--keep-mp3=yes", "a.pmp"},
        {"a.pmp", "--output-dir"},
        {"--output-dir=", "a.pmp"},
        {"--verify"},
        {"--verify", "--no-verify", "a.pmp"},
        {"--no-verify=yes", "a.pmp"},
    };
    for (const auto& arguments : CASES) {
        const testproc::Result result = Cli(arguments);
        const std::string shown = arguments.empty() ? "(none)" : arguments[0] + " " + arguments.back();
        EXPECT_EQ(result.exit_status, 2) << shown;
        EXPECT_NE(result.err.find(USAGE_LINE), std::string::npos) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CliTest, HelpPrintsUsage) {
    const testproc::Result result = Cli({"--help"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.starts_with(USAGE_LINE + "\n"));
    EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, RatesReachTheTools) {
    struct Case {
        std::vector<std::string> options;
        std::string bitrate;
        std::string frameRate;
    };
    const Case CASES[] = {
        // The input has no header: auto gives the fallback.
        {{}, "128000", "23.976"},
        {{"--fps", "auto"}, "128000", "23.976"},
        {{"--bitrate", "192K", "--fps", "29.970"}, "192000", "29.970"},
        {{"--bitrate=256K", "--fps=25.000"}, "256000", "25.000"},
        {{"--bitrate", "96000", "--fps", "30"}, "96000", "30"},
        {{"--bitrate", "8000", "--fps", "30000/1001"}, "8000", "30000/1001"},
        {{"--bitrate", "1000000", "--fps", "1000"}, "1000000", "1000"},
        {{"--fps", "0.001"}, "128000", "0.001"},
        // The MP3 kept as it is; the last of --bitrate and --keep-mp3 wins.
        {{"--bitrate", "copy"}, "", "23.976"},
        {{"--keep-mp3", "--fps", "25.000"}, "", "25.000"},
        {{"--bitrate", "copy", "--bitrate", "192K"}, "192000", "23.976"},
        {{"--keep-mp3", "--bitrate=256K"}, "256000", "23.976"},
        {{"--bitrate", "192K", "--keep-mp3"}, "", "23.976"},
    };
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3");
    const std::string P = Input("clip.pmp");
    for (const Case& c : CASES) {
        fs::remove(log_);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(P);
        const testproc::Result result = Cli(arguments);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        const auto calls = Calls();
        if (c.bitrate.empty()) {
            // Neither decoder nor encoder: the split, then the MP3 into the MP4.
            EXPECT_EQ(calls, (std::vector<fake_tools::Call>{
                                 {"Quorvil", P, "--output-prefix=work"},
                                 {"MP4Box", "-fps", c.frameRate, "-add", "work.264", "-add", "work.0.mp3", "work.mux.mp4"},
                                 {"tovrane-verify", P, "work.mux.mp4"}}));
            EXPECT_EQ(result.err.find("处理：压缩音频数据"), std::string::npos);
            continue;
        }
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[2], (fake_tools::Call{"neroAacEnc_SSE2", "-br", c.bitrate, "-if", "work.0.wav", "-of", "work.0.m4a"}));
        EXPECT_EQ(calls[3][2], c.frameRate);
    }
}

TEST_F(CliTest, MissingToolIsNamedAndNothingRuns) {
    fs::remove(app_ / "MP4Box");
    const testproc::Result result = Cli({Input("clip.pmp")});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, "缺少 \"" + (app_ / "MP4Box").string() + "\"\n");
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CliTest, SuccessReportAndProgressLines) {
    Input("a.pmp");
    Input("b c.pmp");
    const testproc::Result result = Cli({"--jobs", "1", "a.pmp", "b c.pmp"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    EXPECT_EQ(result.err,
              "进度：a.pmp (1/2) 处理：分离视频和音频数据\n"
              "进度：a.pmp (1/2) 处理：合成MP4\n"
              "进度：b c.pmp (2/2) 处理：分离视频和音频数据\n"
              "进度：b c.pmp (2/2) 处理：合成MP4\n");
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"a.pmp", "a.mp4", "b c.pmp", "b c.mp4"}));
}

TEST_F(CliTest, FailureReportListsTheLogLineByLine) {
    Input("a.pmp");
    const std::string b = Input("b.pmp");
    env_.Set("FAKE_MP4BOX", "fail");
    env_.Set("FAKE_MP4BOX_ON", "/.b.pmp.tovrane-");
    const testproc::Result result = Cli({"a.pmp", "b.pmp"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, FAILED + PrintedEntry(b, "合成MP4失败...") + "1 个文件已转换\n");
}

// The user's first language decides the texts: Chinese, C, POSIX or none give
// the program's own, any other English; LANGUAGE comes before the rest.
TEST_F(CliTest, LanguageOfTheTexts) {
    const struct {
        std::vector<std::pair<std::string, std::string>> env;
        bool chinese;
    } CASES[] = {
        {{}, true},
        {{{"LANG", "C"}}, true},
        {{{"LANG", "C.UTF-8"}}, true},
        {{{"LANG", "POSIX"}}, true},
        {{{"LANG", "zh_CN.UTF-8"}}, true},
        {{{"LANG", "zh_TW.UTF-8"}}, true},
        {{{"LANG", "en_US.UTF-8"}}, false},
        {{{"LANG", "de_DE.UTF-8"}}, false},
        {{{"LANGUAGE", "fr:de"}, {"LANG", "en_GB.UTF-8"}}, false},
        {{{"LANGUAGE", "zh_CN"}, {"LANG", "en_US.UTF-8"}}, true},
        {{{"LANGUAGE", "de"}, {"LANG", "zh_CN.UTF-8"}}, false},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, false},
        {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, true},
    };
    const std::string a = Input("a.pmp"), b = Input("b.pmp");
    for (const auto& language : CASES) {
        std::string shown;
        ScopedEnv env;
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.Unset(name);
        for (const auto& [name, value] : language.env) {
            env.Set(name, value);
            shown += name + "=" + value + " ";
        }

        const testproc::Result one = Cli({"a.pmp"});
        const testproc::Result two = Cli({"a.pmp", "b.pmp"});
        ScopedEnv failing;
        failing.Set("FAKE_MP4BOX", "fail");
        failing.Set("FAKE_MP4BOX_ON", "/.b.pmp.tovrane-");
        const testproc::Result failed = Cli({"a.pmp", "b.pmp"});
        // One good file, two good files, the progress of one, the second of two failing.
        const struct {
            std::string one, two, progress, failed;
        } CHINESE = {"恭喜你，成功转换了 1 个文件\n每个 MP4 都已逐帧与源文件核对\n", "恭喜你，成功转换了 2 个文件\n每个 MP4 都已逐帧与源文件核对\n",
                     "进度：a.pmp (1/1) 处理：分离视频和音频数据\n"
                     "进度：a.pmp (1/1) 处理：合成MP4\n",
                     FAILED + PrintedEntry(b, "合成MP4失败...") + "1 个文件已转换\n"},
          ENGLISH = {"Converted 1 file\nEvery MP4 was checked frame by frame against its source\n", "Converted 2 files\nEvery MP4 was checked frame by frame against its source\n",
                     "File: a.pmp (1/1) Step: splitting video and audio\n"
                     "File: a.pmp (1/1) Step: building the MP4\n",
                     "Errors during conversion:\n[" + b + "]\nCould not build the MP4\n1 file converted\n"};
        const auto& expected = language.chinese ? CHINESE : ENGLISH;
        EXPECT_EQ(one.out, expected.one) << shown;
        EXPECT_EQ(two.out, expected.two) << shown;
        EXPECT_EQ(one.err, expected.progress) << shown;
        EXPECT_EQ(failed.out, expected.failed) << shown;
        if (language.chinese) continue;
        // English through and through: the paths here are ASCII, so every byte is.
        for (const testproc::Result* result : {&one, &two, &failed}) {
            const std::string text = result->out + result->err;
            EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                << shown << text;
        }
    }
}

TEST_F(CliTest, MissingToolInEnglish) {
    env_.Set("LANG", "en_US.UTF-8");
    env_.Unset("LANGUAGE");
    env_.Unset("LC_ALL");
    env_.Unset("LC_MESSAGES");
    fs::remove(app_ / "lame");
    const testproc::Result result = Cli({Input("clip.pmp")});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err, "Missing \"" + (app_ / "lame").string() + "\"\n");
}

TEST_F(CliTest, RelativeNamesBecomeFullPaths) {
    const std::string P = Input("-fps.pmp");
    const testproc::Result result = Cli({"--", "-fps.pmp"});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls()[0], (fake_tools::Call{"Quorvil", P, "--output-prefix=work"}));
    EXPECT_TRUE(fs::exists(work_ / "-fps.mp4"));
}

TEST_F(CliTest, SignalEndsTheRunningToolsAndLeavesNothingBehind) {
    for (const int jobs : {1, 2}) {
        for (const int signal : {SIGINT, SIGTERM}) {
            const std::string shown = std::to_string(jobs) + " jobs, signal " + std::to_string(signal);
            fs::remove(log_);
            // A time no other process sleeps, to find the tools' own children.
            const std::string pause = "7.3" + std::to_string(jobs) + std::to_string(signal);
            env_.Set("FAKE_MP4BOX_SLEEP", pause);
            const std::string first = Input("one.pmp");
            Input("two.pmp");
            Input("three.pmp");
            const size_t running = 2 * jobs;  // the split and the video mux of each running file
            std::chrono::steady_clock::time_point sent;
            const auto command = Command({"--jobs", std::to_string(jobs), "one.pmp", "two.pmp", "three.pmp"});
            const testproc::Result result = testproc::run(command, ProgramOptions(work_, [&](pid_t pid) {
                // Signal once the multiplexer is running on each video.
                WaitFor([&] { return Calls().size() >= running; });
                sent = std::chrono::steady_clock::now();
                kill(pid, signal);
            }));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();

            EXPECT_EQ(result.exit_status, 130) << shown;
            EXPECT_LT(seconds, 1.5) << shown;
            EXPECT_EQ(Calls().size(), running) << shown;
            // The files it stopped are interrupted, not failed.
            EXPECT_EQ(result.out, "已中断：成功转换了 0 个文件，3 个文件未转换\n") << shown;
            EXPECT_EQ(Listing(work_), (std::set<std::string>{"one.pmp", "two.pmp", "three.pmp"})) << shown;
            EXPECT_TRUE(testproc::processes_left_with({.argument = pause}).empty()) << shown;
        }
    }
}

TEST_F(CliTest, SignalEndsEveryStreamsToolAndLeavesNoWorkFile) {
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    // A time no other process sleeps, to find the decoders' own children.
    const std::string pause = "7.41";
    env_.Set("FAKE_LAME_SLEEP", pause);
    const std::string P = Input("clip.pmp");
    const testproc::Result result = testproc::run(Command({"clip.pmp"}), ProgramOptions(work_, [&](pid_t pid) {
        // Both decoders running when there are two CPUs, the first alone otherwise.
        WaitFor([&] { return Calls().size() >= (tovrane::CpuCount() >= 2 ? 3u : 2u); });
        kill(pid, SIGTERM);
    }));
    EXPECT_EQ(result.exit_status, 130);
    EXPECT_EQ(result.out, "已中断：成功转换了 0 个文件，1 个文件未转换\n");
    EXPECT_EQ(Listing(work_), std::set<std::string>{"clip.pmp"});
    EXPECT_TRUE(testproc::processes_left_with({.argument = pause}).empty());
}

TEST_F(CliTest, ConversionOfTheSameFileElsewhereFailsAtOnce) {
    const std::string P = Input("clip.pmp");
    env_.Set("FAKE_MP4BOX_SLEEP", "3");
    testproc::Result second;
    const testproc::Result first = testproc::run(Command({"clip.pmp"}), ProgramOptions(work_, [&](pid_t) {
        WaitFor([&] { return Calls().size() >= 2; });
        const auto start = std::chrono::steady_clock::now();
        second = Cli({"clip.pmp"});
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    }));
    EXPECT_EQ(second.exit_status, 1);
    EXPECT_EQ(second.out, FAILED + PrintedEntry(P, "文件正在被另一个程序转换"));
    EXPECT_NE(second.err.find(P + " is being converted by another run"), std::string::npos) << second.err;
    EXPECT_EQ(first.exit_status, 0) << first.out;
    EXPECT_EQ(Calls().size(), 3u);
    EXPECT_EQ(read_file(work_ / "clip.mp4"), "work.264\nwork.0.aac\n");
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"clip.pmp", "clip.mp4"}));
}

TEST_F(CliTest, NamesThatShareAnOutputGetOneEach) {
    Input("clip.pmp");
    Input("clip.PMP");
    const testproc::Result result = Cli({"clip.pmp", "clip.PMP"});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"clip.pmp", "clip.PMP", "clip.mp4", "clip.PMP.mp4"}));
    EXPECT_EQ(read_file(work_ / "clip.PMP.mp4"), "work.264\nwork.0.aac\n");
}

// The languages of the texts: a Chinese and an English desktop.
void SetLanguage(ScopedEnv& env, bool chinese) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.Unset(name);
    env.Set("LANG", chinese ? "zh_CN.UTF-8" : "en_US.UTF-8");
}

// The entry of each cause the engine can tell, one row a cause, in Chinese and
// in English: tovrane-cli lists the file with it, where before a stage that
// never ran was named.
TEST_F(CliTest, EntriesNameTheCauseOfEachFailure) {
    struct Row {
        std::string name;
        std::string file;  // the FILE argument, as the entry names it
        std::string chinese, english;
        std::string skipped = {};  // why the row cannot run here; empty: it runs
        bool asOtherUser = false;  // root reads everything: the row runs as nobody
        std::map<std::string, std::string> env = {};
    };
    const auto pmp = [&](const fs::path& path, std::string bytes = testfile::FakePmp()) {
        write_file(path, bytes);
        return path.string();
    };
    const auto word = [](std::string bytes, size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    const bool root = geteuid() == 0;
    const bool setpriv = !testproc::on_path("setpriv").empty();
    const std::string otherUserSkip = root && !setpriv ? "root reads every file, and there is no setpriv" : "";

    // A folder made read-only by a mount, which root cannot write through either.
    const fs::path readOnly = work_ / "read-only";
    fs::create_directories(readOnly);
    const std::string inReadOnly = pmp(readOnly / "clip.pmp");
    const ScopedReadOnly readOnlyMount(readOnly);
    // A disk of 3 MiB with a 2 MiB file that the splitter fills it with,
    // removing what it wrote at once as it fails.
    const fs::path small = work_ / "small";
    const ScopedTmpfs smallDisk(small, 3 << 20);
    const std::string onSmallDisk = smallDisk.Mounted()
                                        ? pmp(small / "clip.pmp", testfile::FakePmp(std::string(2 << 20, 'x')))
                                        : (small / "clip.pmp").string();
    // Held as another run holds it while it converts the file.
    const std::string busy = pmp(work_ / "busy.pmp");
    const tovrane::TFileLock lock(busy + ".lock");
    ASSERT_EQ(lock.State(), tovrane::TFileLock::TState::Held);
    const std::string fifo = (work_ / "fifo.pmp").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string secret = pmp(work_ / "secret.pmp");
    fs::permissions(secret, fs::perms::none);
    const fs::path locked = work_ / "locked";
    fs::create_directories(locked / "inside");
    pmp(locked / "clip.pmp");
    fs::permissions(locked, fs::perms::none);

    const std::string unsupported = "不支持的 PMP 文件（只支持第 1 版、H.264 视频）";
    const std::string unsupportedEnglish = "Unsupported PMP file (only version 1 with H.264 video)";
    const std::vector<Row> ROWS = {
        {"Missing", (work_ / "missing.pmp").string(), "文件不存在", "The file does not exist"},
        {"Fifo", fifo, "不是普通文件", "Not a regular file"},
        {"Device", "/dev/null", "不是普通文件", "Not a regular file"},
        {"Unreadable", secret, "无法读取文件", "The file cannot be read", otherUserSkip, root},
        {"NotLocal", "https://example.com/clip.pmp", "不是本地文件", "Not a local file"},
        {"FolderUnreadable", locked.string(), "无法读取文件夹", "The folder cannot be read", otherUserSkip, root},
        {"Text", pmp(work_ / "notes.txt", "some notes\n"), "不是 PMP 文件", "Not a PMP file"},
        {"Mp4Renamed", pmp(work_ / "movie.pmp", std::string("\0\0\0\x20" "ftypisom", 12) + std::string(200, '\0')),
         "不是 PMP 文件", "Not a PMP file"},
        {"ShorterThanTheHeader", pmp(work_ / "short.pmp", testfile::FakePmp().substr(0, 55)), "不是 PMP 文件",
         "Not a PMP file"},
        {"Version2", pmp(work_ / "version2.pmp", word(testfile::FakePmp(), 4, 2)), unsupported, unsupportedEnglish},
        {"NotH264", pmp(work_ / "mpeg4.pmp", word(testfile::FakePmp(), 8, 0)), unsupported, unsupportedEnglish},
        {"ReadOnlyFolder", inReadOnly, "无法写入文件夹：" + readOnly.string(),
         "The folder " + readOnly.string() + " cannot be written",
         readOnlyMount.Mounted() ? "" : "a read-only mount is refused here"},
        {"AnotherRun", busy, "文件正在被另一个程序转换", "Another run is converting this file"},
        {"DiskFull", onSmallDisk, "磁盘空间不足：" + small.string(), "Not enough space on the disk of " + small.string(),
         smallDisk.Mounted() ? "" : "mounting a tmpfs is refused here", false, {{"FAKE_QUORVIL", "full"}}},
    };
    // Where the row runs as nobody, nobody must reach the program, its tools and the files.
    if (root && setpriv) {
        const fs::perms open = fs::perms::others_read | fs::perms::others_exec;
        for (const fs::path& folder : {temp_.path(), app_, work_}) fs::permissions(folder, open, fs::perm_options::add);
        for (const auto& tool : fs::directory_iterator(app_)) fs::permissions(tool.path(), open, fs::perm_options::add);
    }

    for (const Row& row : ROWS) {
        if (!row.skipped.empty()) {
            std::cout << "[ SKIPPED  ] row " << row.name << ": " << row.skipped << "\n";
            continue;
        }
        for (const bool chinese : {true, false}) {
            const std::string shown = row.name + (chinese ? " in Chinese" : " in English");
            fs::remove(log_);
            ScopedEnv env;
            SetLanguage(env, chinese);
            for (const auto& [name, value] : row.env) env.Set(name, value);
            std::vector<std::string> command = Command({row.file});
            if (row.asOtherUser)
                command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
            const testproc::Result result = testproc::run(command, ProgramOptions(work_));
            EXPECT_EQ(result.exit_status, 1) << shown << result.err;
            const std::string heading = chinese ? FAILED : "Errors during conversion:\n";
            EXPECT_EQ(result.out, heading + PrintedEntry(row.file, chinese ? row.chinese : row.english))
                << shown;
            // Only the full disk is told by a tool: every other cause before any runs.
            if (row.name == "DiskFull") {
                // The splitter, which filled it.
                ASSERT_EQ(Calls().size(), 1u) << shown;
                EXPECT_EQ(Listing(small), std::set<std::string>{"clip.pmp"}) << shown;
            } else {
                EXPECT_TRUE(Calls().empty()) << shown;
            }
        }
    }
    // Left as TempDir can remove it.
    fs::permissions(locked, fs::perms::owner_all);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
}

// Nothing to convert: an empty folder, or folders without PMP files, is said
// as such, in either language, and is no failure.
TEST_F(CliTest, NoPmpFilesFound) {
    fs::create_directories(work_ / "empty");
    fs::create_directories(work_ / "notes");
    write_file(work_ / "notes" / "readme.txt", "no PMP here\n");
    for (const bool chinese : {true, false}) {
        ScopedEnv env;
        SetLanguage(env, chinese);
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{"empty"},
                                                          std::vector<std::string>{"empty", "notes"}}) {
            const testproc::Result result = Cli(arguments);
            EXPECT_EQ(result.exit_status, 0) << arguments.size();
            EXPECT_EQ(result.out, chinese ? "没有找到 PMP 文件\n" : "No PMP files found\n") << arguments.size();
        }
    }
    EXPECT_TRUE(Calls().empty());
}

// Some converted and some failed: the report ends with the files converted.
TEST_F(CliTest, FailureReportEndsWithTheFilesConverted) {
    Input("a.pmp");
    const std::string b = Input("b.pmp");
    Input("c.pmp");
    env_.Set("FAKE_MP4BOX", "fail");
    env_.Set("FAKE_MP4BOX_ON", "/.b.pmp.tovrane-");
    for (const bool chinese : {true, false}) {
        ScopedEnv env;
        SetLanguage(env, chinese);
        const testproc::Result result = Cli({"-j", "1", "a.pmp", "b.pmp", "c.pmp"});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, chinese ? FAILED + PrintedEntry(b, "合成MP4失败...") + "2 个文件已转换\n"
                                      : "Errors during conversion:\n" + PrintedEntry(b, "Could not build the MP4") +
                                            "2 files converted\n");
    }
}

// SIGINT during the second of three files, one job: the first converted, the
// other two not, the second without an entry, and exit 130.
TEST_F(CliTest, InterruptedDuringTheSecondOfThree) {
    for (const bool chinese : {true, false}) {
        fs::remove(log_);
        ScopedEnv env;
        SetLanguage(env, chinese);
        env.Set("FAKE_MP4BOX_SLEEP", "0.5");
        for (const char* name : {"one.pmp", "two.pmp", "three.pmp"}) {
            Input(name);
            fs::remove(work_ / fs::path(name).replace_extension(".mp4"));
        }
        const testproc::Result result = testproc::run(
            Command({"--jobs", "1", "one.pmp", "two.pmp", "three.pmp"}), ProgramOptions(work_, [&](pid_t pid) {
                // The split, the multiplexer and the check of one, then the split and the multiplexer of two.
                WaitFor([&] { return Calls().size() >= 5; });
                kill(pid, SIGINT);
            }));
        EXPECT_EQ(result.exit_status, 130);
        EXPECT_EQ(result.out, chinese ? "已中断：成功转换了 1 个文件，2 个文件未转换\n"
                                      : "Interrupted: converted 1 file, 2 not converted\n");
        EXPECT_EQ(Listing(work_), (std::set<std::string>{"one.pmp", "one.mp4", "two.pmp", "three.pmp"}));
    }
}

// The lines that begin each file: its progress text and its first step.
const std::string FIRST_STEP = " 处理：分离视频和音频数据";
std::vector<std::string> FileStartLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.ends_with(FIRST_STEP)) lines.push_back(line);
    return lines;
}

TEST_F(CliTest, FolderStandsForItsPmpFilesInPathOrder) {
    const testproc::PmpTree tree = testproc::MakePmpTree(work_, testfile::FakePmp());
    const std::string named = Input("named.txt");
    const testproc::Result result = Cli({"-j", "1", "named.txt", "tree"});

    std::vector<std::string> expected = {named};
    expected.insert(expected.end(), tree.pmps.begin(), tree.pmps.end());
    const size_t count = expected.size();
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 " + std::to_string(count) + " 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    std::vector<fake_tools::Call> splits, progress;
    std::vector<std::string> expectedLines;
    for (const auto& call : Calls())
        if (call[0] == "Quorvil") splits.push_back(call);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(splits.at(i), (fake_tools::Call{"Quorvil", expected[i], "--output-prefix=work"}));
        expectedLines.push_back("进度：" + fs::path(expected[i]).filename().string() + " (" + std::to_string(i + 1) + "/" +
                                std::to_string(count) + ")" + FIRST_STEP);
        EXPECT_TRUE(fs::exists(fs::path(expected[i]).replace_extension(".mp4"))) << expected[i];
    }
    EXPECT_EQ(splits.size(), count);
    EXPECT_EQ(FileStartLines(result.err), expectedLines);
    EXPECT_EQ(Listing(work_ / "elsewhere"), std::set<std::string>{"o.pmp"});
    EXPECT_EQ(Listing(work_ / "tree" / "empty"), std::set<std::string>{});
}

TEST_F(CliTest, EachFileGetsTheRateOfItsHeader) {
    // A whole PMP header whose frame lasts duration / scale seconds (a file too
    // short for one is no PMP file: it never reaches a tool).
    const auto header = [](uint32_t duration, uint32_t scale) {
        std::string bytes = testfile::FakePmp("packets");
        bytes.replace(24, 8, HeaderStart(duration, scale).substr(24, 8));
        return bytes;
    };
    const std::vector<std::pair<std::string, std::string>> FILES = {
        {"pal.pmp", header(1, 25)},           {"ntsc.pmp", header(1001, 30000)},
        {"zero.pmp", header(0, 25)},          {"film.pmp", header(1001, 24000)},
        {"fraction.pmp", header(1001, 25000)}, {"norate.pmp", testfile::FakePmp("packets")},
    };
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FILES) {
        write_file(work_ / name, bytes);
        names.push_back(name);
    }
    const std::vector<std::string> AUTO = {"25/1", "29.970", "23.976", "23.976", "25000/1001", "23.976"};
    const std::pair<std::vector<std::string>, std::vector<std::string>> CASES[] = {
        {{}, AUTO},
        {{"--fps", "auto"}, AUTO},
        {{"--fps=29.970"}, std::vector<std::string>(FILES.size(), "29.970")},
    };
    for (const auto& [options, rates] : CASES) {
        fs::remove(log_);
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--jobs", "1"});
        arguments.insert(arguments.end(), names.begin(), names.end());
        const testproc::Result result = Cli(arguments);
        EXPECT_EQ(result.exit_status, 0) << result.out;
        // Per file one run: the video, then the audio stream, with that file's rate.
        std::vector<std::string> expected, seen;
        for (size_t i = 0; i < FILES.size(); ++i) {
            expected.push_back("work.264 work.0.aac " + rates[i]);
        }
        for (const auto& call : Calls())
            if (call[0] == "MP4Box")
                seen.push_back(fs::path(call.at(4)).filename().string() + " " + fs::path(call.at(6)).filename().string() +
                               " " + call.at(2));
        EXPECT_EQ(seen, expected) << (options.empty() ? "default" : options[0]);
    }
}

TEST_F(CliTest, JobsGiveTheOutcomeOfOneJob) {
    // a fails late, b (in a folder that is not there) at once, before any tool: with more jobs, b fails first.
    const std::string a = Input("a.pmp");
    const std::string b = (work_ / "gone" / "b.pmp").string();
    for (const char* name : {"c.pmp", "d.pmp", "e.pmp"}) Input(name);
    env_.Set("FAKE_MP4BOX", "fail");
    env_.Set("FAKE_MP4BOX_ON", "/.a.pmp.tovrane-");
    // The multiplexers' sleep, counted in this test's own folder only (the
    // same test may run elsewhere at once), to count those running at once.
    const std::string pause = "1.517";
    const std::string folder = fs::canonical(work_).string();
    env_.Set("FAKE_MP4BOX_SLEEP", pause);
    // Quorvil for each file but b, a's failing mux, one mux and one check for each of c, d and e.
    const size_t callCount = 4 + 1 + 3 + 3;

    std::vector<std::string> oneJobLines;
    // 0: no --jobs, one job a CPU.
    for (const int jobs : {1, 2, 8, 0}) {
        const std::string shown = jobs == 0 ? "default jobs" : std::to_string(jobs) + " jobs";
        fs::remove(log_);
        for (const char* output : {"c.mp4", "d.mp4", "e.mp4"}) fs::remove(work_ / output);
        size_t mostAtOnce = 0;
        std::vector<std::string> arguments = {"a.pmp", "gone/b.pmp", "c.pmp", "d.pmp", "e.pmp"};
        if (jobs > 0) arguments.insert(arguments.begin(), {"-j", std::to_string(jobs)});
        const auto command = Command(arguments);
        const testproc::Result result = testproc::run(command, ProgramOptions(work_, [&](pid_t pid) {
            // Until the run is over. A call is logged before its tool sleeps,
            // so every call logged and none asleep can come before the last
            // multiplexer's sleep has begun.
            for (int i = 0; i < 2000 && !testproc::has_ended(pid); ++i) {
                mostAtOnce =
                    std::max(mostAtOnce, testproc::processes_with({.argument = pause, .cwd = folder}).size());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }));

        EXPECT_EQ(result.exit_status, 1) << shown;
        EXPECT_EQ(result.out, FAILED + PrintedEntry(a, "合成MP4失败...") + PrintedEntry(b, "文件不存在") + "3 个文件已转换\n") << shown;
        EXPECT_EQ(Listing(work_), (std::set<std::string>{"a.pmp", "c.pmp", "c.mp4", "d.pmp", "d.mp4", "e.pmp", "e.mp4"}))
            << shown;
        for (const char* name : {"c", "d", "e"}) {
            const std::string P = (work_ / name).string() + ".pmp";
            EXPECT_EQ(read_file(work_ / (std::string(name) + ".mp4")), "work.264\nwork.0.aac\n") << shown;
        }
        EXPECT_EQ(Calls().size(), callCount) << shown;
        // More jobs than files: a, c, d and e reach the multiplexer together.
        const size_t jobsRun = jobs == 0 ? tovrane::CpuCount() : jobs;
        EXPECT_EQ(mostAtOnce, std::min<size_t>(jobsRun, 4)) << shown;
        // Every line a single job shows, in another order.
        std::vector<std::string> lines;
        std::istringstream in(result.err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        if (jobs == 1) oneJobLines = lines;
        EXPECT_EQ(lines, oneJobLines) << shown;
    }
}

// --output-dir: every MP4 in the folder, given either way, and none beside
// its input; --skip-existing looks there.
TEST_F(CliTest, OutputDirTakesEveryMp4) {
    Input("a.pmp");
    fs::create_directories(work_ / "sub");
    Input("sub/a.pmp");
    const fs::path out = work_ / "out";
    fs::create_directories(out);
    for (const std::vector<std::string>& option : {std::vector<std::string>{"--output-dir", "out"},
                                                   std::vector<std::string>{"--output-dir=" + out.string() + "/"}}) {
        for (const auto& entry : fs::directory_iterator(out)) fs::remove(entry.path());
        std::vector<std::string> arguments = option;
        arguments.insert(arguments.end(), {"a.pmp", "sub/a.pmp"});
        const testproc::Result result = Cli(arguments);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n每个 MP4 都已逐帧与源文件核对\n");
        EXPECT_EQ(Listing(out), (std::set<std::string>{"a.mp4", "a.pmp.mp4"})) << option[0];
        EXPECT_EQ(Listing(work_), (std::set<std::string>{"a.pmp", "sub", "out"})) << option[0];
        EXPECT_EQ(Listing(work_ / "sub"), std::set<std::string>{"a.pmp"}) << option[0];
    }
    fs::remove(log_);
    write_file(work_ / "a.mp4", "beside, not in the folder\n");
    const testproc::Result result = Cli({"--skip-existing", "--output-dir", "out", "a.pmp", "sub/a.pmp"});
    EXPECT_EQ(result.out, "恭喜你，成功转换了 0 个文件\n");
    EXPECT_TRUE(Calls().empty());
}

// A folder that is missing, no folder, or cannot be written is a usage
// error that names it, before any tool runs.
TEST_F(CliTest, OutputDirThatCannotTakeTheFilesIsAUsageError) {
    const std::string P = Input("clip.pmp");
    write_file(work_ / "file", "");
    const fs::path readOnly = work_ / "read-only";
    fs::create_directories(readOnly);
    const ScopedReadOnly mount(readOnly);
    struct Case {
        fs::path folder;
        std::string problem;
    };
    std::vector<Case> cases = {{work_ / "missing", "does not exist or is no folder"},
                               {work_ / "file", "does not exist or is no folder"}};
    if (mount.Mounted()) cases.push_back({readOnly, "cannot be written"});
    for (const Case& c : cases) {
        const testproc::Result result = Cli({"--output-dir", c.folder.string(), P});
        EXPECT_EQ(result.exit_status, 2) << c.folder;
        EXPECT_EQ(result.err, "tovrane-cli: the output folder " + c.folder.string() + " " + c.problem + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"clip.pmp", "file", "read-only"}));
}

TEST_F(CliTest, SkipExistingLeavesConvertedFilesAlone) {
    for (const char* name : {"a.pmp", "b.pmp", "c.pmp"}) Input(name);
    write_file(work_ / "a.mp4", "converted before\n");
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(work_ / "a.mp4", stamp);
    // An empty output is no result: b is converted again.
    write_file(work_ / "b.mp4", "");

    testproc::Result result = Cli({"--skip-existing", "-j", "1", "a.pmp", "b.pmp", "c.pmp"});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 2 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    EXPECT_TRUE(result.err.ends_with("tovrane-cli: skipped 1 file whose MP4 already exists\n")) << result.err;
    EXPECT_EQ(FileStartLines(result.err), (std::vector<std::string>{"进度：b.pmp (1/2)" + FIRST_STEP, "进度：c.pmp (2/2)" + FIRST_STEP}));
    EXPECT_EQ(read_file(work_ / "a.mp4"), "converted before\n");
    EXPECT_EQ(fs::last_write_time(work_ / "a.mp4"), stamp);
    EXPECT_NE(read_file(work_ / "b.mp4").value_or(""), "");
    EXPECT_EQ(Calls().size(), 6u);
    EXPECT_EQ(Calls()[0], (fake_tools::Call{"Quorvil", (work_ / "b.pmp").string(), "--output-prefix=work"}));

    // Everything there: nothing runs, nothing counts, and the run succeeds.
    fs::remove(log_);
    result = Cli({"--skip-existing", "a.pmp", "b.pmp", "c.pmp"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "恭喜你，成功转换了 0 个文件\n");
    EXPECT_EQ(result.err, "tovrane-cli: skipped 3 files whose MP4 already exists\n");
    EXPECT_TRUE(Calls().empty());

    // Without the option the output is made anew.
    result = Cli({"a.pmp"});
    EXPECT_EQ(result.out, "恭喜你，成功转换了 1 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    EXPECT_EQ(read_file(work_ / "a.mp4"), "work.264\nwork.0.aac\n");
}

TEST_F(CliTest, SkipExistingKnowsTheOutputOfEachNameThatSharesOne) {
    Input("clip.pmp");
    Input("clip.PMP");
    ASSERT_EQ(Cli({"clip.pmp", "clip.PMP"}).exit_status, 0);
    fs::remove(work_ / "clip.PMP.mp4");
    fs::remove(log_);
    // clip.PMP's output is clip.PMP.mp4 also when clip.pmp is left out.
    const testproc::Result result = Cli({"--skip-existing", "clip.pmp", "clip.PMP"});
    EXPECT_EQ(result.out, "恭喜你，成功转换了 1 个文件\n每个 MP4 都已逐帧与源文件核对\n");
    EXPECT_EQ(Calls().at(0), (fake_tools::Call{"Quorvil", (work_ / "clip.PMP").string(), "--output-prefix=work"}));
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"clip.pmp", "clip.PMP", "clip.mp4", "clip.PMP.mp4"}));
}

// What a terminal shows of a line: escape sequences ("\033[K", "\033[2A") show nothing.
std::string Visible(const std::string& line) {
    static const std::regex ESCAPE("\x1b\\[[0-9;]*[A-Za-z]");
    return std::regex_replace(line, ESCAPE, "");
}

// The display columns of UTF-8 text; the CJK characters here take two.
int Columns(const std::string& text) {
    int columns = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        columns += length == 3 ? 2 : 1;
        i += length;
    }
    return columns;
}

// What a program wrote to a terminal of `columns` columns, its standard
// output and error both, and its exit status (-1: it did not exit).
struct TerminalRun {
    std::string screen;
    int exit_status = -1;
};

// Runs argv in folder on a pseudo-terminal; onStarted gets its pid.
TerminalRun RunOnTerminal(const std::vector<std::string>& argv, const fs::path& folder, unsigned short columns,
                          const std::function<void(pid_t)>& onStarted = {}) {
    std::vector<char*> args;
    for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    const std::string cwd = folder.string();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) return {};
    if (pid == 0) {
        for (const int signal : {SIGINT, SIGTERM, SIGPIPE}) std::signal(signal, SIG_DFL);
        if (chdir(cwd.c_str()) == 0) execv(args[0], args.data());
        _exit(127);
    }
    TerminalRun run;
    std::atomic<bool> ended = false;
    // Until the terminal's last writer has closed it (EIO), or a second after the program ended.
    std::thread reader([&] {
        for (int quiet = 0; quiet < 10 || !ended;) {
            pollfd ready{terminal, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) {
                quiet += ended ? 1 : 0;
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(terminal, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            run.screen.append(buffer, static_cast<size_t>(got));
        }
    });
    if (onStarted) onStarted(pid);
    int status = 0;
    for (int i = 0; i < 6000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ended = true;
    reader.join();
    close(terminal);
    if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
    return run;
}

// The lines a terminal shows, each piece between line ends and returns.
std::vector<std::string> ShownLines(const std::string& screen) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < screen.size(); start = end + 1) {
        end = screen.find_first_of("\r\n", start);
        if (end == std::string::npos) end = screen.size();
        lines.push_back(Visible(screen.substr(start, end - start)));
    }
    return lines;
}

// What stays on the terminal once the lines drawn in place are cleared
// ("\033[J" clears them, and each drawing ends with it).
std::string LeftOnScreen(const std::string& screen) {
    const size_t cleared = screen.rfind("\033[J");
    std::string left = Visible(cleared == std::string::npos ? screen : screen.substr(cleared + 3));
    std::erase(left, '\r');
    return left;
}

// On a terminal (a pseudo-terminal here), with one job and with two: a first
// line with the batch's percentage and the files done, then a line for each
// running file, in file order, with its own share, "(n/N)" and a step, never
// wider than the terminal; when the batch ends only the report is left.
TEST_F(CliTest, TerminalLinesFitAndKeepTheCountAndTheStep) {
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    env_.Set("FAKE_MP4BOX_SLEEP", "0.3");
    std::vector<std::string> files;
    for (const char* name : {"一个很长很长很长很长很长很长很长很长的文件名.pmp", "b.pmp",
                             "a-rather-long-name-of-a-file-of-the-holiday-part-two.pmp"})
        files.push_back(Input(name));
    static const std::string STEPS[] = {"处理：分离视频和音频数据", "处理：压缩音频数据", "处理：合成MP4"};
    // "[ 42.3% 剩余约 3 分钟] 进度：已完成 1/3"
    static const std::regex BATCH_LINE("^\\[ *([0-9]+\\.[0-9])%[^\\]]*\\] 进度：已完成 [0-3]/3$");
    // "[ 37%] NAME (2/3) STEP"
    static const std::regex FILE_LINE("^\\[ *[0-9]+%\\] (.+) \\(([1-3])/3\\) (.+)$");
    const struct {
        unsigned short columns;
        const char* jobs;
    } CASES[] = {{50, "1"}, {50, "2"}, {30, "2"}};
    for (const auto& [columns, jobs] : CASES) {
        const std::string shown = std::to_string(columns) + " columns, " + jobs + " jobs";
        std::vector<std::string> arguments = {"--jobs", jobs};
        arguments.insert(arguments.end(), files.begin(), files.end());
        const TerminalRun run = RunOnTerminal(Command(arguments), work_, columns);
        ASSERT_EQ(run.exit_status, 0) << shown << run.screen;

        std::vector<double> percentages;
        std::set<std::string> steps;
        size_t fileLines = 0;
        for (const std::string& line : ShownLines(run.screen)) {
            EXPECT_LE(Columns(line), columns) << shown << ": " << line;
            std::smatch match;
            if (std::regex_match(line, match, BATCH_LINE)) percentages.push_back(std::stod(match[1]));
            if (!std::regex_match(line, match, FILE_LINE)) continue;
            ++fileLines;
            // The step whole, without "处理：", or cut at its end.
            const std::string step = match[3];
            const bool known = std::any_of(std::begin(STEPS), std::end(STEPS), [&](const std::string& full) {
                return full.starts_with(step) || full.substr(full.find("：") + 3).starts_with(step);
            });
            EXPECT_TRUE(known) << shown << ": " << line;
            steps.insert(step);
        }
        EXPECT_GE(fileLines, 3u) << shown << run.screen;
        ASSERT_FALSE(percentages.empty()) << shown << run.screen;
        EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end())) << shown << run.screen;
        // Wide enough, each step is there whole.
        if (columns == 50) {
            for (const std::string& step : STEPS) EXPECT_TRUE(steps.count(step)) << shown << ": " << step;
        }
        // Each drawing lists its running files in file order.
        for (size_t start = 0, end; (end = run.screen.find("\033[J", start)) != std::string::npos; start = end + 3) {
            std::vector<int> numbers;
            for (const std::string& line : ShownLines(run.screen.substr(start, end - start))) {
                std::smatch match;
                if (std::regex_match(line, match, FILE_LINE)) numbers.push_back(std::stoi(match[2]));
            }
            EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << shown << run.screen;
        }
        EXPECT_EQ(LeftOnScreen(run.screen), "恭喜你，成功转换了 3 个文件\n每个 MP4 都已逐帧与源文件核对\n") << shown;
    }
}

// SIGINT on a terminal: the lines drawn in place go, and the one line left
// says how many converted and how many not; exit 130.
TEST_F(CliTest, InterruptedOnATerminalLeavesOneLine) {
    env_.Set("FAKE_MP4BOX_SLEEP", "5");
    std::vector<std::string> arguments = {"--jobs", "2"};
    for (const char* name : {"one.pmp", "two.pmp", "three.pmp"}) arguments.push_back(Input(name));
    const TerminalRun run = RunOnTerminal(Command(arguments), work_, 50, [&](pid_t pid) {
        // Signal once the multiplexer is running on two files.
        WaitFor([&] { return Calls().size() >= 4; });
        kill(pid, SIGINT);
    });
    EXPECT_EQ(run.exit_status, 130) << run.screen;
    EXPECT_EQ(LeftOnScreen(run.screen), "已中断：成功转换了 0 个文件，3 个文件未转换\n") << run.screen;
    for (const std::string& line : ShownLines(run.screen)) EXPECT_LE(Columns(line), 50) << line;
}

// --no-verify: no checker runs, and the report says the MP4s were not checked.
TEST_F(CliTest, NoVerifySkipsTheCheck) {
    Input("a.pmp");
    env_.Set("FAKE_VERIFY", "differs");
    const testproc::Result result = Cli({"--no-verify", "a.pmp"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, "恭喜你，成功转换了 1 个文件\nMP4 未与源文件核对\n");
    for (const auto& call : Calls()) EXPECT_NE(call.at(0), "tovrane-verify");

    // The check on: the MP4 that differs fails its file.
    fs::remove(work_ / "a.mp4");
    const testproc::Result checked = Cli({"a.pmp"});
    EXPECT_EQ(checked.exit_status, 1);
    EXPECT_EQ(checked.out, FAILED + PrintedEntry((work_ / "a.pmp").string(), "MP4 与源文件不一致：第 1 帧视频不同"));
    EXPECT_FALSE(fs::exists(work_ / "a.mp4"));
}

// --verify converts nothing: each file's MP4, beside it or in the output
// folder, is checked, and each file gets a line; the exit status is 0 only
// when every MP4 holds its source.
TEST_F(CliTest, VerifyChecksTheMp4sThere) {
    const std::string a = Input("a.pmp"), b = Input("b.pmp");
    fs::create_directories(work_ / "out");
    write_file(work_ / "a.mp4", "mp4");
    write_file(work_ / "out" / "b.mp4", "mp4");
    struct {
        std::vector<std::string> arguments;
        std::pair<std::string, std::string> env;
        int status;
        std::string out;
    } const CASES[] = {
        {{"--verify", "a.pmp"}, {}, 0, a + ": 一致\n"},
        {{"--verify", "a.pmp", "b.pmp"}, {}, 1, a + ": 一致\n" + b + ": 没有 MP4\n"},
        {{"--verify", "--output-dir", "out", "a.pmp", "b.pmp"}, {}, 1, a + ": 没有 MP4\n" + b + ": 一致\n"},
        {{"--verify", "a.pmp"}, {"FAKE_VERIFY", "differs"}, 1, a + ": 第 1 帧视频不同\n"},
        {{"--verify", "a.pmp"}, {"FAKE_VERIFY", "fail"}, 1, a + ": 无法核对\n"},
    };
    for (const auto& c : CASES) {
        ScopedEnv env;
        if (!c.env.first.empty()) env.Set(c.env.first, c.env.second);
        fs::remove(log_);
        const testproc::Result result = Cli(c.arguments);
        const std::string shown = c.arguments.back() + " " + c.env.second;
        EXPECT_EQ(result.exit_status, c.status) << shown << result.err;
        EXPECT_EQ(result.out, c.out) << shown;
        for (const auto& call : Calls()) EXPECT_EQ(call.at(0), "tovrane-verify") << shown;
    }
    EXPECT_EQ(read_file(work_ / "a.mp4"), "mp4");
    EXPECT_EQ(Listing(work_), (std::set<std::string>{"a.pmp", "b.pmp", "a.mp4", "out"}));
    EXPECT_EQ(Listing(work_ / "out"), std::set<std::string>{"b.mp4"});
}

// The checker is told how MP3 audio went in: encoded again unless --keep-mp3
// (it keeps AAC audio either way).
TEST_F(CliTest, VerifyTakesMp3AsEncodedUnlessKept) {
    const std::string P = Input("a.pmp");
    write_file(work_ / "a.mp4", "mp4");
    Cli({"--verify", "a.pmp"});
    Cli({"--verify", "--keep-mp3", "a.pmp"});
    EXPECT_EQ(Calls(), (std::vector<fake_tools::Call>{{"tovrane-verify", "--audio-encoded", P, (work_ / "a.mp4").string()},
                                                      {"tovrane-verify", P, (work_ / "a.mp4").string()}}));
}

}  // namespace
