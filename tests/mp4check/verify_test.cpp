// tovrane-verify on real conversions: every fixture converted with the real
// tools passes; a conversion's MP4 damaged one way at a time fails with the
// first difference where the damage is; an MP4 of ffmpeg's stream copy
// (index at the end) is judged on its content.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio_formats.h"
#include "run_process.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace {

namespace fs = std::filesystem;

testproc::Result verify(const std::vector<std::string>& args) {
    std::vector<std::string> argv{TOVRANE_VERIFY};
    argv.insert(argv.end(), args.begin(), args.end());
    testproc::Options options;
    options.err = testproc::Stderr::Capture;
    return testproc::run(argv, options);
}

bool succeeds(const std::vector<std::string>& argv) {
    testproc::Options options;
    options.err = testproc::Stderr::Capture;
    return testproc::run(argv, options).exit_status == 0;
}

enum class Audio { Kept, EncodedAgain };

// Real media made once (make-media.sh), each PMP converted as the engine
// does: Quorvil, then for MP3 audio encoded again lame and neroAacEnc_SSE2,
// then MP4Box with the video and every stream.
class VerifyTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (testproc::on_path("ffmpeg").empty() || testproc::on_path("x264").empty() ||
            testproc::on_path("lame").empty())
            return;
        dir_ = new testproc::TempDir;
        made_ = succeeds({"/usr/bin/env", std::string("PMP_MAKE=") + PMP_MAKE_PATH, "sh", MAKE_MEDIA_PATH,
                          dir_->path().string(), "3"});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!dir_) GTEST_SKIP() << "needs ffmpeg, x264 and lame";
        ASSERT_TRUE(made_) << "making the media failed";
    }

    static std::string media(const std::string& name) { return (dir_->path() / name).string(); }

    // Converts `pmp` (a copy in its own folder) into NAME.mp4; the path of the MP4.
    static std::string convert(const std::string& pmp, Audio audio, const std::string& name) {
        const fs::path folder = dir_->path() / name;
        fs::create_directories(folder);
        const std::string source = (folder / "in.pmp").string();
        fs::copy_file(pmp, source, fs::copy_options::overwrite_existing);
        const std::string out = (folder / (name + ".mp4")).string();
        EXPECT_TRUE(succeeds({QUORVIL, source}));
        std::vector<std::string> mux{MP4BOX, "-fps", "29.970", "-add", source + ".264"};
        for (int n = 0; n < 10; ++n) {
            const std::string aac = source + "." + std::to_string(n) + ".aac";
            const std::string mp3 = source + "." + std::to_string(n) + ".mp3";
            if (fs::exists(aac) && fs::file_size(aac) > 0) {
                mux.insert(mux.end(), {"-add", aac});
            } else if (fs::exists(mp3) && fs::file_size(mp3) > 0 && audio == Audio::Kept) {
                mux.insert(mux.end(), {"-add", mp3});
            } else if (fs::exists(mp3) && fs::file_size(mp3) > 0) {
                const std::string wav = source + "." + std::to_string(n) + ".wav";
                const std::string m4a = source + "." + std::to_string(n) + ".m4a";
                EXPECT_TRUE(succeeds({"lame", "--quiet", "--decode", mp3, wav}));
                EXPECT_TRUE(succeeds({NERO_AAC_ENC, "-br", "128000", "-if", wav, "-of", m4a}));
                mux.insert(mux.end(), {"-add", m4a});
            } else {
                break;
            }
        }
        mux.push_back(out);
        EXPECT_TRUE(succeeds(mux)) << name;
        return out;
    }

    // The MP4 of one conversion per source, made once.
    static const std::string& converted(const std::string& pmp, Audio audio) {
        const std::string key = pmp + (audio == Audio::Kept ? "" : "-encoded");
        auto [at, added] = conversions_.try_emplace(key);
        if (added) at->second = convert(media(pmp), audio, fs::path(key).stem().string() + "-" + std::to_string(conversions_.size()));
        return at->second;
    }

    static inline testproc::TempDir* dir_ = nullptr;
    static inline bool made_ = false;
    static inline std::map<std::string, std::string> conversions_;
};

TEST_F(VerifyTest, EveryFixtureConvertedPasses) {
    const struct {
        std::string pmp;
        Audio audio;
    } cases[] = {
        {media("aac2.pmp"), Audio::Kept},         {media("aac-mono.pmp"), Audio::Kept},
        {media("mp3.pmp"), Audio::EncodedAgain},  {media("mp3.pmp"), Audio::Kept},
        {media("mp3-2.pmp"), Audio::EncodedAgain}, {media("mp3-10.pmp"), Audio::EncodedAgain},
        {media("mp3-10.pmp"), Audio::Kept},       {media("mp3-mono.pmp"), Audio::EncodedAgain},
        {media("mp3-mono.pmp"), Audio::Kept},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string mp4 = convert(c.pmp, c.audio, "fixture" + std::to_string(n++));
        std::vector<std::string> args;
        if (c.audio == Audio::EncodedAgain) args.push_back("--audio-encoded");
        args.insert(args.end(), {c.pmp, mp4});
        const testproc::Result r = verify(args);
        EXPECT_EQ(r.exit_status, 0) << c.pmp << ": " << r.out << r.err;
        EXPECT_EQ(r.out, "") << c.pmp;
    }
}

TEST_F(VerifyTest, EachDamageIsTheFirstDifference) {
    // {N}: the sample the damage tool reports, {S} its audio track.
    const struct {
        std::string damage;
        std::string pmp;
        std::string expected;
    } cases[] = {
        {"video-byte", "aac2.pmp", "第 {N} 帧视频不同"},
        {"drop-sample", "aac2.pmp", "视频帧数不同"},
        {"swap-samples", "aac2.pmp", "第 {N} 帧视频不同"},
        {"audio-byte", "aac2.pmp", "音频流 0 第 {N} 帧不同"},
        {"audio-byte", "mp3.pmp", "音频流 0 第 {N} 帧不同"},
        {"drop-track", "aac2.pmp", "缺少音频流 1"},
        {"chunk-offset", "aac2.pmp", "第 {N} 帧视频不同"},
        // The file's last sample is audio.
        {"cut-mdat", "aac2.pmp", "音频流 {S} 第 {N} 帧不同"},
        {"size-beyond", "aac2.pmp", "第 {N} 帧视频不同"},
        {"count-max", "aac2.pmp", "视频帧数不同"},
    };
    for (const auto& c : cases) {
        const std::string good = converted(c.pmp, Audio::Kept);
        const std::string bad = good + "." + c.damage + ".mp4";
        testproc::Options options;
        const testproc::Result damaged = testproc::run({MP4_DAMAGE, c.damage, good, bad}, options);
        ASSERT_EQ(damaged.exit_status, 0) << c.damage;
        // The tool says "N" or "N S".
        std::istringstream said(damaged.out);
        std::string number, stream;
        said >> number >> stream;
        std::string expected = c.expected;
        if (const size_t at = expected.find("{N}"); at != std::string::npos) expected.replace(at, 3, number);
        if (const size_t at = expected.find("{S}"); at != std::string::npos) expected.replace(at, 3, stream);
        const testproc::Result r = verify({media(c.pmp), bad});
        EXPECT_EQ(r.exit_status, 1) << c.damage << ": " << r.err;
        EXPECT_EQ(r.out, expected + "\n") << c.damage << " on " << c.pmp;
    }
}

TEST_F(VerifyTest, StreamCopyOfTheSplitStreamsIsJudgedOnContent) {
    const fs::path folder = dir_->path() / "copy";
    fs::create_directories(folder);
    const std::string source = (folder / "in.pmp").string();
    fs::copy_file(media("aac2.pmp"), source);
    ASSERT_TRUE(succeeds({QUORVIL, source}));
    const std::string out = (folder / "copy.mp4").string();
    ASSERT_TRUE(succeeds({"ffmpeg", "-nostdin", "-v", "error", "-framerate", "30000/1001", "-f", "h264", "-i",
                          source + ".264", "-i", source + ".0.aac", "-i", source + ".1.aac", "-map", "0", "-map",
                          "1", "-map", "2", "-c", "copy", out}));
    const testproc::Result same = verify({source, out});
    EXPECT_EQ(same.exit_status, 0) << same.out << same.err;

    // And it is judged: one stream copied twice is not the second stream.
    const std::string twice = (folder / "twice.mp4").string();
    ASSERT_TRUE(succeeds({"ffmpeg", "-nostdin", "-v", "error", "-framerate", "30000/1001", "-f", "h264", "-i",
                          source + ".264", "-i", source + ".0.aac", "-map", "0", "-map", "1", "-map", "1", "-c",
                          "copy", twice}));
    EXPECT_EQ(verify({source, twice}).out, "音频流 1 第 1 帧不同\n");
}

// A stretch of the source that is no MP3 frame: the MP4's silent frames
// stand for it, and the frames after it are compared as before.
TEST_F(VerifyTest, SilenceStandsForADamagedStretch) {
    const auto stream = testfile::read_file(media("m0.mp3"));
    auto pmp = testfile::read_file(media("mp3.pmp"));
    ASSERT_TRUE(stream && pmp);
    // Frame 50 of the stream, found in the PMP and overwritten with zeros.
    const auto bytes = reinterpret_cast<const uint8_t*>(stream->data());
    size_t at = 0;
    for (int n = 0; n < 50; ++n) {
        const auto frame = mp4check::mp3_frame(bytes + at, stream->size() - at);
        ASSERT_TRUE(frame);
        at += frame->size;
    }
    const auto frame = mp4check::mp3_frame(bytes + at, stream->size() - at);
    ASSERT_TRUE(frame);
    const auto begin = stream->begin() + static_cast<std::ptrdiff_t>(at);
    const auto found = std::search(pmp->begin(), pmp->end(), begin, begin + frame->size);
    ASSERT_NE(found, pmp->end());
    std::fill(found, found + frame->size, 0);
    const std::string source = (dir_->path() / "damaged.pmp").string();
    ASSERT_TRUE(testfile::write_file(source, *pmp));

    const std::string mp4 = convert(source, Audio::Kept, "damaged");
    const testproc::Result r = verify({source, mp4});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    // Against the undamaged file's MP4, whose frame 51 is no silence, source
    // frame 52 meets that frame 51.
    EXPECT_EQ(verify({source, converted("mp3.pmp", Audio::Kept)}).out, "音频流 0 第 52 帧不同\n");
}

TEST_F(VerifyTest, IncompleteSourceIsCheckedAgainstItsWholePackets) {
    const fs::path folder = dir_->path() / "incomplete";
    fs::create_directories(folder);
    const std::string source = (folder / "cut.pmp").string();
    const auto whole = testfile::read_file(media("aac2.pmp"));
    ASSERT_TRUE(whole);
    ASSERT_TRUE(testfile::write_file(source, std::vector<uint8_t>(whole->begin(), whole->begin() + whole->size() / 2)));
    const std::string part = convert(source, Audio::Kept, "incomplete-mp4");
    const testproc::Result r = verify({source, part});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    // The whole file's MP4 holds more than the cut source.
    EXPECT_EQ(verify({source, converted("aac2.pmp", Audio::Kept)}).out, "视频帧数不同\n");
}

TEST_F(VerifyTest, ExitStatuses) {
    const std::string mp4 = converted("aac2.pmp", Audio::Kept);
    const fs::path text = dir_->path() / "text.mp4";
    ASSERT_TRUE(testfile::write_file(text, std::string_view("no MP4 at all\n")));
    EXPECT_EQ(verify({}).exit_status, 2);
    EXPECT_EQ(verify({media("aac2.pmp")}).exit_status, 2);
    EXPECT_EQ(verify({"--audio", media("aac2.pmp"), mp4}).exit_status, 2);
    EXPECT_EQ(verify({mp4, mp4}).exit_status, 3);  // an MP4 is no PMP
    EXPECT_EQ(verify({media("aac2.pmp"), (dir_->path() / "none.mp4").string()}).exit_status, 4);
    const testproc::Result not_mp4 = verify({media("aac2.pmp"), text.string()});
    EXPECT_EQ(not_mp4.exit_status, 1);
    EXPECT_EQ(not_mp4.out, "视频帧数不同\n");
}

}  // namespace
