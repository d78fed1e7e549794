/*
 * Builds test media by running ffmpeg, x264 and lame as child processes, and reads packet
 * checksums back with ffmpeg. Every maker goes through make_with, which records a failed command
 * as a test failure instead of throwing, so the test goes on with whatever file was left. Makers
 * chain: make_h264 picks x264 options for make_h264_with, which first renders the lavfi picture to
 * a y4m file. make_mp3 and make_lame_wav pass through a WAV or MP3 that they remove afterwards.
 */
#include "media.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "run_process.h"
#include "tools.h"

namespace outside_test {

namespace {

std::vector<std::string> ffmpeg_args(std::initializer_list<std::string> args) {
    // Every ffmpeg call reads no standard input, reports only errors and overwrites its output.
    std::vector<std::string> all = {FFMPEG, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), args);
    return all;
}

std::string seconds_text(double seconds) {
    // std::to_string writes six decimals: 2.5 becomes "2.500000", which lavfi accepts.
    return std::to_string(seconds);
}

// Runs a tool that makes test media; fails the test when it fails.
void make_with(const std::vector<std::string>& argv) {
    // The arguments joined with spaces, used only in the failure message; testproc::run gets them
    // as they are.
    std::string command;
    for (const std::string& arg : argv)
        command += " " + arg;
    EXPECT_EQ(testproc::run(argv).exit_status, 0) << "command failed:" << command;
}

// One channel gives a mono layout; any other count gives stereo.
std::string noise_source(double seconds, int rate, int channels) {
    // Pink noise under a moving tone: busy enough for an encoder to spend its rate.
    // Seeded: the same media on every run, so that a failure can be had again.
    return "anoisesrc=d=" + seconds_text(seconds) + ":c=pink:r=" + std::to_string(rate) + ":a=0.3:seed=20261217" +
           ",aformat=channel_layouts=" + (channels == 1 ? "mono" : "stereo");
}

}  // namespace

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted, so that the order does not depend on how the directory lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

std::string test_picture(double seconds) {
    return "testsrc2=size=480x272:rate=30000/1001:duration=" + seconds_text(seconds);
}

void make_h264_with(const std::string& path, const std::string& source, const std::string& pix_fmt,
                    const std::vector<std::string>& options) {
    // The y4m file lies beside the output and is removed once x264 has read it.
    const std::string y4m = path + ".y4m";
    // Formats beyond 8-bit 4:2:0 are no official yuv4mpegpipe formats.
    make_with(ffmpeg_args({"-f", "lavfi", "-i", source, "-pix_fmt", pix_fmt, "-strict", "-1", "-f", "yuv4mpegpipe", y4m}));
    std::vector<std::string> x264 = {X264, "--quiet", "--log-level", "none", "--no-progress", "--threads", "1",
                                     "--demuxer", "y4m"};
    x264.insert(x264.end(), options.begin(), options.end());
    x264.insert(x264.end(), {"-o", path, y4m});
    make_with(x264);
    std::filesystem::remove(y4m);
}

void make_h264(const std::string& path, double seconds, int keyint, bool open_gop) {
    // keyint equals min-keyint and scene cuts are off, so key pictures fall at fixed places. With
    // keyint 24 they fall at frames 0, 24 and 48. b-adapt 0 keeps the B-frame count fixed.
    std::vector<std::string> options = {"--preset", "veryfast", "--bframes", "3", "--b-pyramid", "normal",
                                        "--b-adapt", "0", "--keyint", std::to_string(keyint), "--min-keyint",
                                        std::to_string(keyint), "--no-scenecut"};
    if (open_gop)
        options.push_back("--open-gop");
    make_h264_with(path, test_picture(seconds), "yuv420p", options);
}

void make_adts(const std::string& path, double seconds, int rate, int channels) {
    const std::string tone = "aevalsrc=0.4*sin(440*2*PI*t)" + std::string(channels == 2 ? "|0.4*sin(660*2*PI*t)" : "") +
                             ":s=" + std::to_string(rate) + ":d=" + seconds_text(seconds);
    // Without noise substitution, whose random numbers run on from frame to
    // frame: a frame then decodes the same whatever frames were left out.
    make_with(ffmpeg_args({"-f", "lavfi", "-i", tone, "-c:a", "aac", "-aac_pns", "0", "-b:a", "128k", "-f", "adts", path}));
}

void make_m4a(const std::string& path, double seconds) {
    make_with(ffmpeg_args({"-f", "lavfi", "-i", noise_source(seconds, 44100, 2), "-c:a", "aac", "-b:a", "128k", path}));
}

void make_mp3(const std::string& path, double seconds, int rate, int channels,
              const std::vector<std::string>& options) {
    // The noise is written as 16-bit WAV for lame and removed after encoding.
    const std::string source = path + ".src.wav";
    make_wav(source, seconds, rate, channels, "pcm_s16le");
    std::ostringstream khz;
    // The rate in kHz, as lame takes it: 44100 gives "44.1" and 48000 gives "48".
    khz << rate / 1000.0;
    std::vector<std::string> lame = {LAME, "--quiet", "--resample", khz.str()};
    lame.insert(lame.end(), options.begin(), options.end());
    lame.insert(lame.end(), {source, path});
    make_with(lame);
    std::filesystem::remove(source);
}

void make_lame_wav(const std::string& path, double seconds, int rate, int channels) {
    const std::string mp3 = path + ".mp3";
    make_mp3(mp3, seconds, rate, channels, {"-b", "192"});
    // lame decodes its own MP3 back to a WAV.
    make_with({LAME, "--quiet", "--decode", mp3, path});
    std::filesystem::remove(mp3);
}

void make_wav(const std::string& path, double seconds, int rate, int channels, const std::string& codec) {
    make_with(ffmpeg_args({"-f", "lavfi", "-i", noise_source(seconds, rate, channels), "-c:a", codec, path}));
}

std::string packet_checksums(const std::string& path, const std::string& map) {
    const testproc::Result result =
        testproc::run(ffmpeg_args({"-i", path, "-map", map, "-c", "copy", "-f", "framemd5", "-"}));
    // A failure is recorded, but the output is still returned.
    EXPECT_EQ(result.exit_status, 0) << "ffmpeg cannot copy " << map << " of " << path;
    return result.out;
}

}  // namespace outside_test
