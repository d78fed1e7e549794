// tovrane-verify on real conversions: every fixture converted with the real
// tools passes; a conversion's MP4 damaged one way at a time fails with the
// first difference where the damage is; an MP4 of ffmpeg's stream copy
// (index at the end) is judged on its content.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "audio_formats.h"
#include "compare.h"
#include "mp4_file.h"
#include "samples.h"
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

    // The MP4 of `pmp`'s conversion damaged one way by mp4-damage, and what
    // the tool says it damaged ("N" or "N S").
    static std::pair<std::string, std::string> damaged(const std::string& kind, const std::string& pmp) {
        const std::string good = converted(pmp, Audio::Kept);
        const std::string bad = good + "." + kind + ".mp4";
        testproc::Options options;
        const testproc::Result r = testproc::run({MP4_DAMAGE, kind, good, bad}, options);
        EXPECT_EQ(r.exit_status, 0) << kind;
        return {bad, r.out};
    }

    // aac2.pmp split in a folder NAME, its streams copied by ffmpeg (index
    // at the end) into NAME/copy.mp4: the source's path.
    static std::string stream_copied(const std::string& name) {
        const fs::path folder = dir_->path() / name;
        fs::create_directories(folder);
        const std::string source = (folder / "in.pmp").string();
        fs::copy_file(media("aac2.pmp"), source);
        EXPECT_TRUE(succeeds({QUORVIL, source}));
        EXPECT_TRUE(succeeds({"ffmpeg", "-nostdin", "-v", "error", "-framerate", "30000/1001", "-f", "h264", "-i",
                              source + ".264", "-i", source + ".0.aac", "-i", source + ".1.aac", "-map", "0",
                              "-map", "1", "-map", "2", "-c", "copy", (folder / "copy.mp4").string()}));
        return source;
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
        {"late-video-byte", "aac2.pmp", "第 {N} 帧视频不同"},
        {"late-audio-byte", "aac2.pmp", "音频流 0 第 {N} 帧不同"},
        {"late-audio-byte", "mp3.pmp", "音频流 0 第 {N} 帧不同"},
        {"drop-track", "aac2.pmp", "缺少音频流 1"},
        {"chunk-offset", "aac2.pmp", "第 {N} 帧视频不同"},
        // The file's last sample is audio.
        {"cut-mdat", "aac2.pmp", "音频流 {S} 第 {N} 帧不同"},
        {"size-beyond", "aac2.pmp", "第 {N} 帧视频不同"},
        {"count-max", "aac2.pmp", "视频帧数不同"},
    };
    for (const auto& c : cases) {
        const auto [bad, what] = damaged(c.damage, c.pmp);
        std::istringstream said(what);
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

// The source checked in stretches at once, each on a thread of its own,
// gives the verdict of one pass: on good conversions, where every later
// stretch takes over, and on damaged ones, where the stretch before a
// difference checks on itself.
TEST_F(VerifyTest, StretchesCheckedApartGiveTheVerdictOfOnePass) {
    struct Case {
        std::string pmp;
        Audio audio;
        std::string damage;  // empty: the good conversion
    };
    std::vector<Case> cases = {
        {"aac2.pmp", Audio::Kept, ""},       {"aac-mono.pmp", Audio::Kept, ""},
        {"mp3.pmp", Audio::Kept, ""},        {"mp3.pmp", Audio::EncodedAgain, ""},
        {"mp3-10.pmp", Audio::Kept, ""},     {"mp3-10.pmp", Audio::EncodedAgain, ""},
    };
    for (const char* damage : {"video-byte", "late-video-byte", "late-audio-byte", "drop-sample", "swap-samples",
                               "drop-track", "cut-mdat", "size-beyond", "count-max"})
        cases.push_back({"aac2.pmp", Audio::Kept, damage});
    cases.push_back({"mp3.pmp", Audio::Kept, "late-audio-byte"});
    for (const Case& c : cases) {
        const std::string mp4 = c.damage.empty() ? converted(c.pmp, c.audio) : damaged(c.damage, c.pmp).first;
        const auto audio = c.audio == Audio::Kept ? mp4check::Audio::Kept : mp4check::Audio::EncodedAgain;
        const mp4check::Verdict one = mp4check::compare_with_source(media(c.pmp), mp4, audio, 1);
        EXPECT_EQ(one.outcome == mp4check::Verdict::Outcome::Identical, c.damage.empty()) << c.pmp << " " << c.damage;
        for (uint32_t n : {2u, 3u, 4u}) {
            const std::string what = c.pmp + " " + c.damage + " in " + std::to_string(n);
            const mp4check::Verdict apart = mp4check::compare_with_source(media(c.pmp), mp4, audio, n);
            EXPECT_EQ(apart.outcome, one.outcome) << what;
            EXPECT_EQ(apart.difference, one.difference) << what;
            EXPECT_EQ(apart.silent_frames, one.silent_frames) << what;
            if (c.damage.empty()) {
                EXPECT_EQ(apart.stretches, n) << what;
            }
            if (c.damage.rfind("late-", 0) == 0) {
                EXPECT_GE(apart.stretches, 2u) << what;
            }
        }
    }
}

// A later stretch's cursors pass over the samples before it at once: each
// must stand where as many samples taken one by one leave it.
TEST_F(VerifyTest, SkippedSamplesLeaveTheCursorWhereTakenOnesDo) {
    // ffmpeg's stream copy has chunks of many samples, composition offsets
    // and sync samples of its own.
    const std::string copy = (fs::path(stream_copied("skip")).parent_path() / "copy.mp4").string();
    for (const std::string& path : {converted("aac2.pmp", Audio::Kept), converted("mp3.pmp", Audio::Kept), copy}) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const uint64_t size = fs::file_size(path);
        mp4check::ByteWindow window(fd, size, 64 * 1024);
        const mp4check::Mp4File mp4 = mp4check::read_mp4(window);
        ASSERT_TRUE(mp4.video) << path;
        std::vector<const mp4check::Track*> tracks{&*mp4.video};
        for (const mp4check::Track& t : mp4.audio) tracks.push_back(&t);
        for (const mp4check::Track* track : tracks) {
            // Every sample taken one by one, then each reached by a skip.
            std::vector<mp4check::Sample> taken;
            mp4check::SampleCursor one(fd, size, *track, mp4);
            for (mp4check::Sample s; one.next(s) == mp4check::SampleCursor::Step::Sample;) taken.push_back(s);
            ASSERT_EQ(taken.size(), track->sample_count) << path;
            for (uint64_t n = 0; n <= taken.size(); ++n) {
                mp4check::SampleCursor skipped(fd, size, *track, mp4);
                ASSERT_TRUE(skipped.skip(n)) << path << " " << n;
                EXPECT_EQ(skipped.given(), n);
                mp4check::Sample s;
                const mp4check::SampleCursor::Step step = skipped.next(s);
                if (n == taken.size()) {
                    EXPECT_EQ(step, mp4check::SampleCursor::Step::End) << path;
                    continue;
                }
                ASSERT_EQ(step, mp4check::SampleCursor::Step::Sample) << path << " " << n;
                const mp4check::Sample& t = taken[n];
                EXPECT_EQ(std::tie(s.offset, s.size, s.decode_time, s.composition_time, s.sync),
                          std::tie(t.offset, t.size, t.decode_time, t.composition_time, t.sync))
                    << path << " sample " << n;
            }
            mp4check::SampleCursor beyond(fd, size, *track, mp4);
            EXPECT_FALSE(beyond.skip(taken.size() + 1));
        }
        ::close(fd);
    }
}

TEST_F(VerifyTest, StreamCopyOfTheSplitStreamsIsJudgedOnContent) {
    const std::string source = stream_copied("copy");
    const fs::path folder = fs::path(source).parent_path();
    const testproc::Result same = verify({source, (folder / "copy.mp4").string()});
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
