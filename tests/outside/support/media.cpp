#include "media.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "tools.h"

namespace outside_test {

namespace {

std::vector<std::string> ffmpeg_args(std::initializer_list<std::string> args) {
    std::vector<std::string> all = {FFMPEG, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), args);
    return all;
}

std::string seconds_text(double seconds) {
    return std::to_string(seconds);
}

std::string noise_source(double seconds, int rate, int channels) {
    // Pink noise under a moving tone: busy enough for an encoder to spend its rate.
    return "anoisesrc=d=" + seconds_text(seconds) + ":c=pink:r=" + std::to_string(rate) + ":a=0.3" +
           ",aformat=channel_layouts=" + (channels == 1 ? "mono" : "stereo");
}

}  // namespace

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void make_h264(const std::string& path, double seconds, int keyint, bool open_gop) {
    const std::string y4m = path + ".y4m";
    output_of(ffmpeg_args({"-f", "lavfi", "-i", "testsrc2=size=480x272:rate=30000/1001", "-t",
                           seconds_text(seconds), "-pix_fmt", "yuv420p", "-f", "yuv4mpegpipe", y4m}));
    std::vector<std::string> x264 = {X264, "--quiet", "--log-level", "none", "--no-progress", "--threads", "1",
                                     "--preset", "veryfast", "--demuxer", "y4m", "--bframes", "3", "--b-pyramid",
                                     "normal", "--b-adapt", "0", "--keyint", std::to_string(keyint), "--min-keyint",
                                     std::to_string(keyint), "--no-scenecut", "-o", path, y4m};
    if (open_gop)
        x264.insert(x264.end() - 3, "--open-gop");
    output_of(x264);
    std::filesystem::remove(y4m);
}

void make_adts(const std::string& path, double seconds, int rate, int channels) {
    const std::string tone = "aevalsrc=0.4*sin(440*2*PI*t)" + std::string(channels == 2 ? "|0.4*sin(660*2*PI*t)" : "") +
                             ":s=" + std::to_string(rate) + ":d=" + seconds_text(seconds);
    // Without noise substitution, whose random numbers run on from frame to
    // frame: a frame then decodes the same whatever frames were left out.
    output_of(ffmpeg_args({"-f", "lavfi", "-i", tone, "-c:a", "aac", "-aac_pns", "0", "-b:a", "128k", "-f", "adts", path}));
}

void make_m4a(const std::string& path, double seconds) {
    output_of(ffmpeg_args({"-f", "lavfi", "-i", noise_source(seconds, 44100, 2), "-c:a", "aac", "-b:a", "128k", path}));
}

void make_lame_wav(const std::string& path, double seconds, int rate, int channels) {
    const std::string source = path + ".src.wav";
    const std::string mp3 = path + ".mp3";
    make_wav(source, seconds, rate, channels, "pcm_s16le");
    output_of({LAME, "--quiet", "-b", "192", source, mp3});
    output_of({LAME, "--quiet", "--decode", mp3, path});
    std::filesystem::remove(source);
    std::filesystem::remove(mp3);
}

void make_wav(const std::string& path, double seconds, int rate, int channels, const std::string& codec) {
    output_of(ffmpeg_args({"-f", "lavfi", "-i", noise_source(seconds, rate, channels), "-c:a", codec, path}));
}

std::map<std::string, std::string> probe(const std::string& path, const std::string& stream,
                                         const std::string& entries) {
    std::vector<std::string> command = {FFPROBE, "-v", "error", "-select_streams", stream, "-show_entries",
                                        entries, "-of", "default=noprint_wrappers=1", path};
    if (entries.find("nb_read_packets") != std::string::npos)
        command.push_back("-count_packets");
    std::istringstream lines(output_of(command));
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return values;
}

double probe_number(const std::string& path, const std::string& stream, const std::string& entry) {
    const auto values = probe(path, stream, "stream=" + entry);
    const auto found = values.find(entry);
    if (found == values.end()) {
        ADD_FAILURE() << path << " has no " << entry;
        return 0;
    }
    return std::stod(found->second);
}

std::string packet_checksums(const std::string& path, const std::string& map) {
    return output_of(ffmpeg_args({"-i", path, "-map", map, "-c", "copy", "-f", "framemd5", "-"}));
}

std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace outside_test
