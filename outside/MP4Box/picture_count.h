#pragma once
// A quick first count of the pictures of a raw H.264 stream, to size the
// index before the stream is read for its samples.

#include <cstdint>
#include <string>

namespace outside {

// The coded slices (NAL types 1 and 5) that start a picture (first_mb_in_slice
// 0): one per frame, two per field pair. A long stream is counted in two
// halves side by side. Throws ToolError on a read error.
int64_t count_h264_pictures(const std::string& path);

}  // namespace outside
