// pmp-make: builds a PMP file from a raw H.264 stream and ADTS AAC or MP3
// audio streams.
//   pmp-make [--fps 30000/1001] [--rate HZ] -o OUT.pmp VIDEO.264 [AUDIO...]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "interleave.h"
#include "media_frames.h"
#include "pmp_writer.h"
#include "whole_file.h"

namespace {

// rate_given lets an explicit --rate take precedence over the first audio file's rate.
struct Options {
    testpmp::Timing timing;
    bool rate_given = false;
    std::string out;
    std::string video;
    std::vector<std::string> audio;
};

// Prints the message under the tool's name and gives main its exit status of 1.
int fail(const std::string& message) {
    std::fprintf(stderr, "pmp-make: %s\n", message.c_str());
    return 1;
}

bool parse_number(std::string_view text, uint32_t& value) {
    // At most nine digits keeps the value below 10^9, inside uint32_t, and 0 is rejected as well;
    // value may already be changed when false is returned.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint32_t(c - '0');
    }
    return value != 0;
}

bool parse_fps(std::string_view text, testpmp::Timing& t) {
    const size_t slash = text.find('/');
    // A plain number is frames per second over 1: "25" gives 25/1, "30000/1001" is split at the
    // slash, and an empty side such as "30/" fails.
    if (slash == std::string_view::npos) {
        t.fps_den = 1;
        return parse_number(text, t.fps_num);
    }
    return parse_number(text.substr(0, slash), t.fps_num) && parse_number(text.substr(slash + 1), t.fps_den);
}

bool parse_args(int argc, char** argv, Options& o, std::string& error) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option is taken only when a value follows it; otherwise it falls through to the error
        // as incomplete. A lone "-" counts as a file name, and with a repeated -o the last one
        // wins.
        const bool has_value = i + 1 < argc;
        if (arg == "--fps" && has_value) {
            if (!parse_fps(argv[++i], o.timing)) return error = "bad --fps value", false;
        } else if (arg == "--rate" && has_value) {
            if (!parse_number(argv[++i], o.timing.audio_rate)) return error = "bad --rate value", false;
            o.rate_given = true;
        } else if (arg == "-o" && has_value) {
            o.out = argv[++i];
        } else if (arg.starts_with("-") && arg != "-") {
            return error = "unknown or incomplete option " + std::string(arg), false;
        } else {
            files.emplace_back(arg);
        }
    }
    if (o.out.empty() || files.empty())
        return error = "usage: pmp-make [--fps N/D] [--rate HZ] -o OUT.pmp VIDEO.264 [AUDIO...]", false;
    // The first file is the video, and the rest are audio streams in order.
    o.video = files.front();
    o.audio.assign(files.begin() + 1, files.end());
    return true;
}

bool ends_with(const std::string& s, std::string_view tail) { return std::string_view(s).ends_with(tail); }

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parse_args(argc, argv, o, error)) return fail(error);

    const auto video = testfile::read_file<testpmp::Bytes>(o.video);
    if (!video) return fail("cannot read " + o.video);

    testpmp::File file;
    file.rate_num = o.timing.fps_num;
    file.rate_den = o.timing.fps_den;
    file.audio_stream_count = static_cast<uint32_t>(o.audio.size());
    // The first audio file's extension picks the format for all of them; with no audio files,
    // audio_format 1 (the .aac value) is written with a stream count of 0.
    const bool mp3 = !o.audio.empty() && ends_with(o.audio.front(), ".mp3");
    file.audio_format = mp3 ? 0 : 1;

    std::vector<std::vector<testpmp::Bytes>> audio;
    for (const std::string& path : o.audio) {
        if (!ends_with(path, mp3 ? ".mp3" : ".aac")) return fail("audio files must be all .aac or all .mp3: " + path);
        const auto bytes = testfile::read_file<testpmp::Bytes>(path);
        if (!bytes) return fail("cannot read " + path);
        testmedia::AudioFrames frames = mp3 ? testmedia::mp3_frames(*bytes) : testmedia::adts_frames(*bytes);
        if (!frames.error.empty()) return fail(path + ": " + frames.error);
        if (frames.frames.empty()) return fail(path + ": no audio frames");
        if (audio.empty()) {
            // The first audio file sets the frame length and, unless --rate was given, the rate;
            // later files must match only the frame length.
            if (!o.rate_given) o.timing.audio_rate = frames.rate;
            o.timing.samples_per_frame = frames.samples_per_frame;
        } else if (frames.samples_per_frame != o.timing.samples_per_frame) {
            return fail(path + ": frame duration differs from the first audio file");
        }
        audio.push_back(std::move(frames.frames));
    }
    file.audio_rate = o.timing.audio_rate;

    // interleave cuts every stream to the shortest one's frame count and fails when a packet would
    // need more than 255 frames.
    testpmp::Interleaved packed = testpmp::interleave(testmedia::split_access_units(*video), std::move(audio), o.timing);
    if (!packed.error.empty()) return fail(packed.error);
    file.packets = std::move(packed.packets);
    if (!testfile::write_file(o.out, testpmp::serialise(file))) return fail("cannot write " + o.out);
    return 0;
}
