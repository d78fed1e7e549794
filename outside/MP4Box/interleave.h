#pragma once
// Writes the packets of several inputs into one file, merged by decode time.

#include <memory>
#include <vector>

#include "mp4_output.h"
#include "track_source.h"

namespace outside {

void write_interleaved(const std::vector<std::unique_ptr<TrackSource>>& sources, Mp4Output& output);

}  // namespace outside
