// Both stand-ins write OUT.part beside OUT and rename it onto OUT: whatever
// had that name before (a link planted at a victim, a file a killed run
// left) is replaced, never written through; an ending signal removes it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

#include "media.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools.h"
#include "whole_file.h"

namespace outside_test {
namespace {

// The three things that can already sit at OUT.part when a run starts.
enum class Planted { LinkToVictim, DanglingLink, LeftoverFile };

struct PlantedCase {
    const char* what;
    Planted planted;
};

void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.what;
}

// Each test gets its own temporary directory, which check works in.
class PartFile : public testing::TestWithParam<PlantedCase> {
protected:
    // Plants the case's thing at OUT.part, runs ARGV (which writes OUT) and
    // checks that OUT is made, the victim unchanged and OUT.part gone.
    void check(const std::vector<std::string>& argv, const std::string& out) {
        const std::string part = out + ".part";
        const std::string victim = (dir_ / "victim").string();
        const std::string victim_bytes = "not to be written\n";
        // The victim's bytes must be the same after the run, so a link at OUT.part is never
        // followed for writing.
        testfile::write_file(victim, victim_bytes);
        switch (GetParam().planted) {
        case Planted::LinkToVictim:
            std::filesystem::create_symlink(victim, part);
            break;
        case Planted::DanglingLink:
            // This link's target must still not exist after the run.
            std::filesystem::create_symlink((dir_ / "nowhere").string(), part);
            break;
        case Planted::LeftoverFile:
            // The leftover is 5000 bytes, and OUT must end up larger. So OUT is not just the
            // leftover renamed.
            testfile::write_file(part, std::string(5000, 'p'));
            break;
        }
        // The directory is expected to equal this listing minus OUT.part plus OUT, sorted to match
        // names_in.
        const std::vector<std::string> before = names_in(dir_.path().string());

        const testproc::Result result = testproc::run(argv, UNDER_TEST);
        ASSERT_EQ(result.exit_status, 0) << result.out;
        EXPECT_EQ(testfile::read_file(victim), victim_bytes);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
        // symlink_status also sees a dangling link, which exists() on its own would miss.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part)));
        struct stat status {};
        // lstat does not follow links, so a link left at OUT fails the regular-file check.
        ASSERT_EQ(lstat(out.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_GT(status.st_size, 5000);
        std::vector<std::string> expected = before;
        std::erase(expected, std::filesystem::path(part).filename().string());
        expected.push_back(std::filesystem::path(out).filename().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(dir_.path().string()), expected);
    }

    testproc::TempDir dir_;
};

TEST_P(PartFile, MP4BoxReplacesWhatIsPlantedAtThePartName) {
    const std::string adts = (dir_ / "a.aac").string();
    const std::string out = (dir_ / "out.mp4").string();
    make_adts(adts, 1.0, 44100, 2);
    check({MP4BOX, "-fps", "25", "-add", adts, out}, out);
}

TEST_P(PartFile, NeroAacEncReplacesWhatIsPlantedAtThePartName) {
    const std::string wav = (dir_ / "in.wav").string();
    const std::string out = (dir_ / "out.m4a").string();
    make_wav(wav, 1.0, 44100, 2, "pcm_s16le");
    check({NERO_AAC_ENC, "-br", "128000", "-if", wav, "-of", out}, out);
}

// A signal that ends the tool removes OUT.part; OUT stays as it was. The
// input is a FIFO nobody writes to, so MP4Box waits with OUT.part made.
TEST(PartFileSignals, EndingSignalsRemoveThePartFile) {
    testproc::TempDir dir;
    const std::string fifo = (dir / "in.aac").string();
    const std::string out = (dir / "out.mp4").string();
    const std::string adts = (dir / "a.aac").string();
    make_adts(adts, 0.5, 44100, 2);
    // OUT is made first so the signalled runs can be checked to leave it unchanged.
    ASSERT_EQ(testproc::run({MP4BOX, "-fps", "25", "-add", adts, out}, UNDER_TEST).exit_status, 0);
    // Removing the ADTS source leaves only the FIFO and OUT in the listing.
    std::filesystem::remove(adts);
    const std::string earlier = testfile::read_file(out).value_or("");
    // Opening the FIFO for reading blocks while nobody writes to it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));

        const testproc::Result result =
            testproc::run({MP4BOX, "-fps", "25", "-add", fifo, out}, {.on_started = [&](pid_t pid) {
                              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                              while (!std::filesystem::exists(out + ".part") &&
                                     std::chrono::steady_clock::now() < deadline)
                                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                              EXPECT_TRUE(std::filesystem::exists(out + ".part")) << "MP4Box made no OUT.part";
                              kill(pid, signal_number);
                          }});
        // The tool must end by the very signal sent, not exit on its own.
        EXPECT_EQ(result.signal, signal_number);
        EXPECT_EQ(names_in(dir.path().string()), (std::vector<std::string>{"in.aac", "out.mp4"}));
        EXPECT_TRUE(testfile::read_file(out) == earlier) << "OUT changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, PartFile,
                         testing::Values(PlantedCase{"link_to_victim", Planted::LinkToVictim},
                                         PlantedCase{"dangling_link", Planted::DanglingLink},
                                         PlantedCase{"leftover_file", Planted::LeftoverFile}),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return info.param.what; });

}  // namespace
}  // namespace outside_test
