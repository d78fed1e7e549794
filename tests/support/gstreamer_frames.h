#pragma once
// What GStreamer, a reader apart from FFmpeg's, presents of an MP4 file's
// video, and of MP3 audio.

#include <string>
#include <vector>

namespace testproc {

struct GStreamerFrames {
    std::vector<std::string> md5s;  // of each picture as I420, in display order
    long long first_pts = -1;       // ns
    long long segment_start = -1;   // ns
};

// The video of an MP4 file as GStreamer's own MP4 reader (qtdemux) and
// FFmpeg's H.264 decoder inside GStreamer present it; gst_launch is the path
// of gst-launch-1.0. Throws when it cannot run.
GStreamerFrames gstreamer_frames(const std::string& gst_launch, const std::string& path);

// The MP3 audio of PATH, a raw MP3 stream or, with IN_MP4, the first audio
// track of an MP4 file (qtdemux), as GStreamer's parser and mpg123 decoder
// give it: interleaved 16-bit little-endian PCM. Throws when it cannot run.
std::string gstreamer_mp3_pcm(const std::string& gst_launch, const std::string& path, bool in_mp4);

}  // namespace testproc
