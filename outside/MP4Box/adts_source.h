#pragma once
// An ADTS AAC stream as a new audio track: one sample per frame, without
// its header, 1024 samples each, and the AudioSpecificConfig from the first
// usable frame's header. Every unusable frame becomes a silent frame of the
// track's configuration. A stream without a usable frame is refused.

#include <memory>
#include <string>

#include "mp4_output.h"
#include "track_source.h"

namespace outside {

// Throws ToolError if PATH cannot be read or holds no usable frame.
std::unique_ptr<TrackSource> open_adts_source(const std::string& path, Mp4Output& output);

}  // namespace outside
