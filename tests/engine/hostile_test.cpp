// Conversions in folders other users may write, with such a user at work
// there, and private folders that killed runs left.

#include <gtest/gtest.h>

#include <iostream>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "files/LockName.h"
#include "files/WorkFolder.h"
#include "e2e_fixture.h"

using namespace engine_test;

namespace {

// The other user: nobody.
constexpr uid_t NEIGHBOUR = 65534;
const std::string VICTIM_BYTES = "root's own, not to be changed or read\n";
const std::vector<std::string> SOURCE_STREAMS = [] {
    std::vector<std::string> streams = {"video h264 30000/1001"};
    streams.insert(streams.end(), 10, "audio aac 44100");
    return streams;
}();

std::optional<struct stat> Lstat(const fs::path& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

// A folder others may write: set-group-ID, not sticky.
fs::path SharedFolder(const fs::path& path) {
    fs::create_directory(path);
    chmod(path.c_str(), 02777);
    return path;
}

// The locks and the MP4s conversions may add to a shared folder.
struct Allowed {
    std::set<std::string> locks, mp4s;
};

// Why entry of folder is no entry a conversion may make there; empty if it may.
std::string Unexpected(const fs::path& folder, const std::string& name, const Allowed& allowed) {
    const std::optional<struct stat> info = Lstat(folder / name);
    // Gone by now, or the neighbour's own.
    if (!info || info->st_uid == NEIGHBOUR) return "";
    const mode_t mode = info->st_mode & 07777;
    // A private folder, also under the name the neighbour moved it to.
    if (tovrane::IsWorkFolderName(name) || name.ends_with(".moved")) {
        if (S_ISDIR(info->st_mode) && info->st_uid == geteuid() && (mode == 0700 || mode == 02700)) return "";
        char octal[8];
        std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
        return name + ": a private folder of mode " + octal + (S_ISDIR(info->st_mode) ? "" : ", no folder");
    }
    if ((allowed.locks.count(name) || allowed.mp4s.count(name)) && S_ISREG(info->st_mode) && info->st_uid == geteuid())
        return "";
    return name + ": unexpected";
}

struct NeighbourCase {
    const char* name;
    bool outputDir;      // into a shared output folder, or beside the input
    const char* moveAt;  // the tool from whose run on it swaps the private folders, or ""
};

void PrintTo(const NeighbourCase& c, std::ostream* os) { *os << c.name; }

// Another user, let into the folders of the test but not the victim's.
class NeighbourAtWork : public EndToEnd, public ::testing::WithParamInterface<NeighbourCase> {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        if (IsSkipped()) return;
        if (geteuid() != 0) GTEST_SKIP() << "another user needs root";
        if (testproc::on_path("setpriv").empty()) GTEST_SKIP() << "no setpriv";
        // The neighbour reaches the shared folders, never the victim's.
        chmod(work_.path().c_str(), 0711);
        fs::create_directory(work_ / "private");
        write_file(victim_, VICTIM_BYTES);
        chmod(victim_.c_str(), 0600);
        fs::create_directory(own_);
        ASSERT_EQ(chown(own_.c_str(), NEIGHBOUR, NEIGHBOUR), 0);
        fs::copy_file(HOSTILE_NEIGHBOUR, neighbour_);
        chmod(neighbour_.c_str(), 0755);
    }
    // The neighbour at work in folders, with these guesses and locks to swap.
    std::unique_ptr<testproc::Background> Neighbour(const std::vector<fs::path>& folders,
                                                    const std::vector<std::string>& names,
                                                    const std::vector<std::string>& locks,
                                                    const std::string& moveAt) {
        std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                         neighbour_.string(), "--victim", victim_.string(), "--own", own_.string(),
                                         "--within", work_.path().string()};
        for (const fs::path& folder : folders) argv.insert(argv.end(), {"--folder", folder.string()});
        for (const std::string& name : names) argv.insert(argv.end(), {"--name", name});
        for (const std::string& lock : locks) argv.insert(argv.end(), {"--lock", lock});
        if (!moveAt.empty()) argv.insert(argv.end(), {"--move-at", moveAt});
        auto neighbour = std::make_unique<testproc::Background>(argv);
        EXPECT_TRUE(neighbour->wait_for_out("ready\n", std::chrono::seconds(30)));
        return neighbour;
    }

    const fs::path victim_ = work_ / "private" / "victim";
    const fs::path own_ = work_ / "own";
    const fs::path neighbour_ = work_ / "hostile-neighbour";
};

const NeighbourCase NEIGHBOUR_CASES[] = {
    {"BesideTheInput", false, ""},
    {"IntoAnOutputFolder", true, ""},
    {"BesideTheInputFolderSwappedAtTheSplit", false, "Quorvil"},
    {"IntoAnOutputFolderFolderSwappedAtTheDecoder", true, "lame"},
    {"IntoAnOutputFolderFolderSwappedAtTheEncoder", true, "neroAacEnc_SSE2"},
    {"BesideTheInputFolderSwappedAtTheMultiplexer", false, "MP4Box"},
};

// Nothing of the neighbour's reaches the MP4s and nothing of the user's is
// written through its links; the shared folders only ever see the private
// folders, the locks and the MP4s.
TEST_P(NeighbourAtWork, NeverWritesThroughItsLinksNorTakesItsFiles) {
    const NeighbourCase& c = GetParam();
    const fs::path in = SharedFolder(work_ / "in");
    const fs::path out = c.outputDir ? SharedFolder(work_ / "out") : in;
    const std::string P = (in / "clip.pmp").string(), next = (in / "next.pmp").string();
    fs::copy_file(MEDIA / "mp3-10.pmp", P);
    fs::copy_file(MEDIA / "aac2.pmp", next);
    const std::string outputDir = c.outputDir ? out.string() : "";
    Allowed allowed = {.locks = {}, .mp4s = {"clip.mp4", "next.mp4"}};
    for (const std::string& input : {P, next})
        allowed.locks.insert(fs::path(tovrane::InputLockPath(input, outputDir)).filename().string());
    // The old work names beside the input and in an output folder too.
    std::vector<std::string> guesses = {"clip.pmp", "next.pmp", "work"};
    for (const std::string& lock : allowed.locks) guesses.push_back(lock.substr(0, lock.size() - 5));
    const std::set<std::string> before = Listing(in);
    std::vector<fs::path> folders = {in};
    if (c.outputDir) folders.push_back(out);

    std::unique_ptr<testproc::Background> neighbour =
        Neighbour(folders, guesses, {allowed.locks.begin(), allowed.locks.end()}, c.moveAt);
    std::set<std::string> seen;
    std::vector<std::string> arguments = {"--jobs", "2", "--fps", "29.970"};
    if (c.outputDir) arguments.insert(arguments.end(), {"--output-dir", out.string()});
    arguments.insert(arguments.end(), {P, next});
    const testproc::Result result =
        testproc::run(CliCommand(arguments), ProgramOptions(work_.path(), [&](pid_t cli) {
            while (!testproc::has_ended(cli)) {
                for (const fs::path& folder : folders) {
                    std::error_code error;
                    for (const auto& entry : fs::directory_iterator(folder, error)) {
                        const std::string name = entry.path().filename().string();
                        if (before.count(name)) continue;
                        const std::string why = Unexpected(folder, name, allowed);
                        if (!why.empty()) seen.insert(why);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }, LONG_RUN));
    const std::string did = neighbour->out();
    neighbour.reset();

    EXPECT_EQ(read_file(victim_), VICTIM_BYTES);
    EXPECT_EQ(seen, std::set<std::string>{});
    // A conversion may end before the neighbour reaches its lock: that race is its to lose.
    if (did.find("swapped") == std::string::npos) std::cerr << "the neighbour swapped no lock this time\n";
    if (*c.moveAt) {
        EXPECT_NE(did.find("moved"), std::string::npos) << "the neighbour never moved a private folder";
    }
    // Each MP4 the source's streams, frame for frame, or the file failed and left nothing.
    const std::vector<std::string> video = FrameHashes(MEDIA / "v.264");
    bool failed = false;
    for (const auto& [mp4, streams] : {std::pair<std::string, size_t>{"clip.mp4", 11}, {"next.mp4", 3}}) {
        if (!fs::exists(out / mp4)) {
            failed = true;
            continue;
        }
        EXPECT_EQ(FrameHashes(out / mp4), video) << mp4;
        EXPECT_EQ(Streams(out / mp4).size(), streams) << mp4;
    }
    if (fs::exists(out / "clip.mp4")) {
        EXPECT_EQ(Streams(out / "clip.mp4"), SOURCE_STREAMS);
    }
    EXPECT_EQ(result.exit_status, failed ? 1 : 0) << result.out << result.err;
    for (const fs::path& folder : folders) {
        for (const std::string& name : Listing(folder)) {
            const std::optional<struct stat> info = Lstat(folder / name);
            if (before.count(name) || (info && info->st_uid == NEIGHBOUR) || allowed.mp4s.count(name)) continue;
            ADD_FAILURE() << (folder / name) << " is left";
        }
    }
    EXPECT_EQ(read_file(P), read_file(MEDIA / "mp3-10.pmp"));
}

INSTANTIATE_TEST_SUITE_P(, NeighbourAtWork, ::testing::ValuesIn(NEIGHBOUR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- private folders that killed runs left ---------------------------------------

// The private folders in folder.
std::set<std::string> PrivateFolders(const fs::path& folder) {
    std::set<std::string> names;
    for (const std::string& name : Listing(folder))
        if (tovrane::IsWorkFolderName(name)) names.insert(name);
    return names;
}

// The tool of a stage, running in a private folder in folder.
bool ToolRunsIn(const std::string& tool, const fs::path& folder) {
    return !testproc::processes_with({.program = tool, .cwd = (folder / ".").string()}).empty();
}

// Power lost: the program and its tools, with their own children, at once.
void KillAll(pid_t cli, const fs::path& folder) {
    kill(cli, SIGKILL);
    const testproc::ProcessMatch tools = {.cwd = (folder / ".").string()};
    for (pid_t tool : testproc::processes_with(tools)) kill(-tool, SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return testproc::processes_left_with(tools).empty(); }));
}

class KilledDuring : public EndToEnd, public ::testing::WithParamInterface<const char*> {};

// What a run killed in any stage leaves, the next run into that folder removes.
TEST_P(KilledDuring, StageLeavesAFolderTheNextRunRemoves) {
    const std::string tool = GetParam();
    Copy("long.pmp");
    const testproc::Result killed =
        testproc::run(CliCommand({"--fps", "29.970", "long.pmp"}), ProgramOptions(work_.path(), [&](pid_t cli) {
            ASSERT_TRUE(WaitFor([&] { return ToolRunsIn(tool, work_.path()); })) << tool << " never ran";
            KillAll(cli, work_.path());
        }, LONG_RUN));
    EXPECT_EQ(killed.signal, SIGKILL);
    const std::set<std::string> left = PrivateFolders(work_.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(fs::exists(work_ / *left.begin() / "lock"));

    Copy("aac2.pmp", "next.pmp");
    const testproc::Result next = Cli({"--fps", "29.970", "next.pmp"});
    EXPECT_EQ(next.exit_status, 0) << next.out << next.err;
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"long.pmp", "long.pmp.lock", "next.pmp", "next.mp4"}));
    EXPECT_EQ(FrameHashes(work_ / "next.mp4"), FrameHashes(MEDIA / "v.264"));
}

INSTANTIATE_TEST_SUITE_P(, KilledDuring, ::testing::Values("Quorvil", "lame", "neroAacEnc_SSE2", "MP4Box"),
                         [](const auto& info) { return std::string(info.param); });

// A private folder whose conversion still runs is left alone by another
// conversion into the same folder, and its file converts.
TEST_F(EndToEnd, RunningConversionsFolderIsLeftAlone) {
    Copy("long.pmp");
    Copy("aac2.pmp", "next.pmp");
    testproc::Result next;
    bool stillRunning = false;
    const testproc::Result first =
        testproc::run(CliCommand({"--fps", "29.970", "long.pmp"}), ProgramOptions(work_.path(), [&](pid_t cli) {
            ASSERT_TRUE(WaitFor([&] { return ToolRunsIn("lame", work_.path()); }));
            const std::set<std::string> held = PrivateFolders(work_.path());
            ASSERT_EQ(held.size(), 1u);
            const fs::path folder = work_ / *held.begin();
            next = Cli({"--fps", "29.970", "next.pmp"});
            stillRunning = !testproc::has_ended(cli);
            EXPECT_EQ(PrivateFolders(work_.path()), held);
            for (const char* name : {"lock", "work.264", "work.0.mp3"}) EXPECT_TRUE(fs::exists(folder / name)) << name;
        }, LONG_RUN));
    EXPECT_TRUE(stillRunning) << "the first conversion ended before the second did";
    EXPECT_EQ(next.exit_status, 0) << next.out << next.err;
    EXPECT_EQ(first.exit_status, 0) << first.out << first.err;
    EXPECT_EQ(Listing(work_.path()), (std::set<std::string>{"long.pmp", "long.mp4", "next.pmp", "next.mp4"}));
    EXPECT_EQ(Streams(work_ / "long.mp4"), (std::vector<std::string>{"video h264 30000/1001", "audio aac 44100"}));
}

}  // namespace
