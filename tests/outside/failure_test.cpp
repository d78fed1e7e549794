// Every failure of a stand-in: a non-zero exit, one line on stderr, OUT as
// it was before (or still missing) and no file left behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "adts.h"
#include "media.h"
#include "mp3.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools.h"
#include "whole_file.h"

namespace outside_test {
namespace {

// One failing invocation, run by check with OUT missing, present or both.
struct FailureCase {
    const char* what;
    std::vector<std::string> args;  // "OUT" stands for the output, other names lie in the folder
    // MissingOnly fits a case whose OUT cannot exist beforehand, such as a missing folder;
    // PresentOnly fits a case about an OUT that already exists.
    enum Out { MissingOrPresent, MissingOnly, PresentOnly } out = MissingOrPresent;
    // Handed to run as its file_size option; the write-error cases use it to make writing fail
    // partway, and an empty value sets no limit.
    std::optional<uint64_t> file_size_limit = {};
};

// The folder of a failure check: inputs of every kind, and OUT.
class Failures : public testing::Test {
protected:
    void SetUp() override {
        make_h264(path("good.264"), 0.5);
        make_adts(path("good.aac"), 0.5, 44100, 2);
        make_lame_wav(path("good.wav"), 0.5, 44100, 2);
        // The same 5000 bytes go under every extension, so each reader gets input that parses as
        // nothing of its kind.
        const std::string noise(5000, 'x');
        for (const char* name : {"noise.264", "noise.aac", "noise.mp3", "noise.m4a", "noise.mp4", "noise.wav"})
            testfile::write_file(path(name), noise);
        // Twenty ADTS headers with empty payloads: frames that are well formed yet carry no audio.
        std::string header_only;
        for (int i = 0; i < 20; ++i)
            header_only += adts_frame({}, 44100, 2);
        testfile::write_file(path("header-only.aac"), header_only);
        // The sixth frame, wrapped in ADTS and then cut by 10 bytes, leaves a header that promises
        // more bytes than the file holds.
        const std::vector<RawFrame> frames = raw_aac_frames(path("good.aac"));
        const std::string frame = adts_frame(frames[5], 44100, 2);
        testfile::write_file(path("one-cut-frame.aac"), frame.substr(0, frame.size() - 10));
        testfile::write_file(path("empty.mp3"), "");
        make_mp3(path("good.mp3"), 0.5, 44100, 2, {"-t", "-b", "128"});
        const std::string mp3_frame = mp3_file_frames(path("good.mp3")).frames.at(5);
        testfile::write_file(path("one-cut-frame.mp3"), mp3_frame.substr(0, mp3_frame.size() - 10));
        // Layer II audio given an .mp3 name, so the extension alone does not reveal the layer.
        EXPECT_EQ(testproc::run({FFMPEG, "-nostdin", "-loglevel", "error", "-i", path("good.wav"), "-c:a", "mp2",
                                 "-f", "mp2", path("layer-ii.mp3")})
                      .exit_status,
                  0);
        // A valid WAV whose samples are A-law and not PCM.
        EXPECT_EQ(testproc::run({FFMPEG, "-nostdin", "-loglevel", "error", "-i", path("good.wav"), "-c:a", "pcm_alaw",
                                 path("alaw.wav")})
                      .exit_status,
                  0);
        // With -t 0 the WAV has a header but no samples.
        EXPECT_EQ(testproc::run({FFMPEG, "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "anullsrc=r=44100",
                                 "-t", "0", "-c:a", "pcm_s16le", path("empty.wav")})
                      .exit_status,
                  0);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs TOOL for each case, once with OUT missing and once with OUT holding
    // EARLIER, and checks that nothing changed.
    void check(const std::string& tool, const char* tool_name, const std::string& out_name,
               const std::string& earlier, const std::vector<FailureCase>& cases) {
        for (const FailureCase& failure : cases) {
            for (bool out_exists : {false, true}) {
                // Skips the OUT state that the case does not run in.
                if ((out_exists && failure.out == FailureCase::MissingOnly) ||
                    (!out_exists && failure.out == FailureCase::PresentOnly))
                    continue;
                SCOPED_TRACE(std::string(failure.what) + (out_exists ? ", OUT present" : ", OUT missing"));
                const std::string out = path(out_name);
                // Removed first so that an OUT left by the previous case or state cannot carry
                // over.
                std::filesystem::remove(out);
                if (out_exists)
                    testfile::write_file(out, earlier);
                // The snapshot is taken after OUT is set up, so it includes OUT when present and
                // any new file shows as a difference.
                const std::vector<std::string> before = names_in(dir_.path().string());

                std::vector<std::string> argv = {tool};
                for (const std::string& arg : failure.args)
                    argv.push_back(arg == "OUT" ? out : arg.find('.') != std::string::npos ? path(arg) : arg);
                const testproc::Result result =
                    testproc::run(argv, {.err = testproc::Stderr::IntoOut, .file_size = failure.file_size_limit});

                // The exit status must be 1 exactly, not just non-zero.
                EXPECT_EQ(result.exit_status, 1);
                EXPECT_TRUE(result.out.starts_with(std::string(tool_name) + ": ")) << result.out;
                // The only newline must be the last character: "MP4Box: reason\n" passes, while
                // two lines or a message without its newline fail.
                EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "not one line: " << result.out;
                // The same names before and after: nothing left behind, and a missing OUT is still
                // missing.
                EXPECT_EQ(names_in(dir_.path().string()), before);
                if (out_exists) {
                    EXPECT_TRUE(testfile::read_file(out) == earlier) << "OUT changed";
                }
            }
        }
    }

    testproc::TempDir dir_;
};

// The earlier OUT is a real MP4 made by the tool itself, so a failure must leave a valid earlier
// output intact as well as arbitrary bytes.
TEST_F(Failures, MP4BoxLeavesOutAsItWas) {
    const testproc::Result made =
        testproc::run({MP4BOX, "-fps", "25", "-add", path("good.264"), path("earlier.mp4")}, UNDER_TEST);
    ASSERT_EQ(made.exit_status, 0) << made.out;
    const std::string earlier = testfile::read_file(path("earlier.mp4")).value_or("");
    // The late disk-full case fills the disk after as many bytes as OUT has.
    ASSERT_LT(earlier.size(), 72 * 512u);
    // Together the bounds keep OUT between 30720 and 36864 bytes, so the 72 * 512 limit of the
    // late disk-full case is reached only after that much has been written.
    ASSERT_GT(earlier.size(), 60 * 512u);
    // Removed so the folder snapshots do not include it; check writes its bytes to out.mp4 itself.
    std::filesystem::remove(path("earlier.mp4"));

    check(MP4BOX, "MP4Box", "out.mp4", earlier,
          {
              {"missing input", {"-fps", "25", "-add", "missing.264", "OUT"}},
              {"raw H.264 that is none", {"-fps", "25", "-add", "noise.264", "OUT"}},
              {"ADTS that is none", {"-fps", "25", "-add", "noise.aac", "OUT"}},
              {"ADTS of frames without payload", {"-fps", "25", "-add", "header-only.aac", "OUT"}},
              {"ADTS of one cut frame", {"-fps", "25", "-add", "one-cut-frame.aac", "OUT"}},
              {"MP3 that is none", {"-fps", "25", "-add", "noise.mp3", "OUT"}},
              {"empty MP3", {"-fps", "25", "-add", "empty.mp3", "OUT"}},
              {"MP3 of one cut frame", {"-fps", "25", "-add", "one-cut-frame.mp3", "OUT"}},
              {"MP3 of Layer II frames", {"-fps", "25", "-add", "layer-ii.mp3", "OUT"}},
              {"M4A that is none", {"-fps", "25", "-add", "noise.m4a", "OUT"}},
              {"MP4 that is none", {"-fps", "25", "-add", "noise.mp4", "OUT"}},
              {"unknown extension", {"-fps", "25", "-add", "good.wav", "OUT"}},
              {"unknown option", {"-fps", "25", "-add", "good.264", "-force", "OUT"}},
              {"unknown option first", {"-cat", "good.264", "-fps", "25", "-add", "good.264", "OUT"}},
              {"invalid rate", {"-fps", "fast", "-add", "good.264", "OUT"}},
              {"zero rate", {"-fps", "0.000", "-add", "good.264", "OUT"}},
              {"no OUT", {"-fps", "25", "-add", "good.264"}},
              {"no -fps", {"-add", "good.264", "OUT"}},
              {"folder of OUT missing", {"-fps", "25", "-add", "good.264", "missing/out.mp4"}, FailureCase::MissingOnly},
              {"write error", {"-fps", "25", "-add", "good.264", "OUT"}, FailureCase::MissingOrPresent, 4096},
              {"write error adding audio", {"-fps", "25", "-add", "good.aac", "OUT"}, FailureCase::MissingOrPresent, 4096},
              {"disk full late in adding audio", {"-fps", "25", "-add", "good.aac", "OUT"}, FailureCase::PresentOnly, 72 * 512},
          });
}

// Only with OUT present: the case is an existing OUT whose bytes are not an MP4, while adding a
// valid input.
TEST_F(Failures, MP4BoxLeavesABrokenOutAsItWas) {
    check(MP4BOX, "MP4Box", "out.mp4", std::string(3000, 'y'),
          {{"OUT is no MP4", {"-fps", "25", "-add", "good.aac", "OUT"}, FailureCase::PresentOnly}});
}

TEST_F(Failures, NeroAacEncLeavesOutAsItWas) {
    check(NERO_AAC_ENC, "neroAacEnc_SSE2", "out.m4a", std::string(3000, 'z'),
          {
              {"missing input", {"-br", "128000", "-if", "missing.wav", "-of", "OUT"}},
              {"WAV that is none", {"-br", "128000", "-if", "noise.wav", "-of", "OUT"}},
              {"WAV that is no PCM", {"-br", "128000", "-if", "alaw.wav", "-of", "OUT"}},
              {"WAV without samples", {"-br", "128000", "-if", "empty.wav", "-of", "OUT"}},
              {"unknown option", {"-br", "128000", "-lc", "-if", "good.wav", "-of", "OUT"}},
              {"invalid bit rate", {"-br", "128k", "-if", "good.wav", "-of", "OUT"}},
              {"no -of", {"-br", "128000", "-if", "good.wav"}},
              {"folder of OUT missing", {"-br", "128000", "-if", "good.wav", "-of", "missing/out.m4a"}, FailureCase::MissingOnly},
              {"write error", {"-br", "128000", "-if", "good.wav", "-of", "OUT"}, FailureCase::MissingOrPresent, 4096},
          });
}

// A segment's encoder that fails fails the whole tool, whatever the others do.
TEST_F(Failures, NeroAacEncFailsWithAnyOfItsSegments) {
    // Without two CPUs the encode is not split, so no segment could fail.
    if (usable_cpus() < 2)
        GTEST_SKIP() << "one CPU: no segments";
    // 80 s: two segments or more.
    EXPECT_EQ(testproc::run({FFMPEG, "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "sine=f=440:r=44100:d=80",
                             "-c:a", "pcm_s16le", path("long.wav")})
                  .exit_status,
              0);
    // The tool's messages must still begin with neroAacEnc_SSE2, the name check expects from every
    // failure.
    check(NERO_FAILING_SEGMENT, "neroAacEnc_SSE2", "out.m4a", std::string(3000, 'z'),
          {{"second segment fails", {"-br", "128000", "-if", "long.wav", "-of", "OUT"}}});
}

}  // namespace
}  // namespace outside_test
