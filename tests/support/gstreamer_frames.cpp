/*
 * Runs gst-launch-1.0 pipelines and reads their standard output. gstreamer_frames decodes a file's
 * H.264 through qtdemux to I420 and collects checksumsink's MD5 for each picture, along with the
 * first segment's start and the first picture's time. gstreamer_mp3_pcm decodes MP3, bare or in
 * MP4, to 16-bit little-endian PCM.
 */
#include "gstreamer_frames.h"

#include <sstream>
#include <stdexcept>

#include "run_process.h"

namespace testproc {

GStreamerFrames gstreamer_frames(const std::string& gst_launch, const std::string& path) {
    const Result run = testproc::run({gst_launch, "-v", "filesrc", "location=" + path, "!", "qtdemux", "!",
                                      "h264parse", "!", "avdec_h264", "!", "videoconvert", "!",
                                      "video/x-raw,format=I420", "!", "identity", "silent=false", "!",
                                      "checksumsink", "hash=md5"});
    if (run.exit_status != 0) throw std::runtime_error("gst-launch-1.0 failed on " + path);
    std::istringstream lines(run.out);
    GStreamerFrames frames;
    for (std::string line; std::getline(lines, line);) {
        // identity's notes show the segment; checksumsink writes "H:MM:SS.NNNNNNNNN MD5".
        const size_t start = line.find("type: segment");
        // Only the first segment event is read; a later one falls through to the checksum test
        // below.
        if (start != std::string::npos && frames.segment_start < 0) {
            const std::string key = "start=(guint64)";
            // std::stoll stops at the first character that is not a digit, so whatever follows the
            // number is ignored.
            frames.segment_start = std::stoll(line.substr(line.find(key, start) + key.size()));
            continue;
        }
        // A checksum line is 50 characters: the 17-character time, a space and 32 hex digits.
        if (line.size() == 17 + 1 + 32 && line[1] == ':' && line[4] == ':' && line[7] == '.') {
            if (frames.first_pts < 0)
                frames.first_pts = ((std::stoll(line.substr(0, 1)) * 60 + std::stoll(line.substr(2, 2))) * 60 +
                                    std::stoll(line.substr(5, 2))) * 1000000000LL + std::stoll(line.substr(8, 9));
            frames.md5s.push_back(line.substr(18));
        }
    }
    return frames;
}

std::string gstreamer_mp3_pcm(const std::string& gst_launch, const std::string& path, bool in_mp4) {
    std::vector<std::string> argv = {gst_launch, "-q", "filesrc", "location=" + path, "!"};
    if (in_mp4)
        argv.insert(argv.end(), {"qtdemux", "!"});
    // No dither: audioconvert's default adds random noise when it makes 16-bit samples.
    argv.insert(argv.end(), {"mpegaudioparse", "!", "mpg123audiodec", "!", "audioconvert", "dithering=none",
                             "noise-shaping=none", "!", "audio/x-raw,format=S16LE", "!", "fdsink", "fd=1"});
    const Result run = testproc::run(argv);
    if (run.exit_status != 0) throw std::runtime_error("gst-launch-1.0 failed on " + path);
    return run.out;
}

}  // namespace testproc
