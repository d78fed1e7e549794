#pragma once
// A raw MP3 stream as a new audio track: one sample per frame, byte for
// byte, of 1152 (MPEG-1) or 576 (MPEG-2, 2.5) samples at the first frame's
// sampling rate, and no decoder configuration. What is no frame of the
// track becomes silent frames of the first frame's header, and is reported
// on stderr. A stream without a frame is refused.

#include <memory>
#include <string>

#include "mp4_output.h"
#include "track_source.h"

namespace outside {

// Throws ToolError if PATH cannot be read or holds no frame.
std::unique_ptr<TrackSource> open_mp3_source(const std::string& path, Mp4Output& output);

}  // namespace outside
