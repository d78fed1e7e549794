#pragma once
// What GStreamer, a reader apart from FFmpeg's, presents of an MP4 file's video.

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

}  // namespace testproc
