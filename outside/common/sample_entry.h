#pragma once
// Where a track's sample entry lies in an MP4 file that is already written.

#include <cstdint>
#include <optional>

extern "C" {
#include <libavformat/avio.h>
}

namespace outside {

// The file position of the channel count in the first sample entry of track
// TRACK (0 for the first, in file order) of the MP4 file IN reads, if that
// is an "mp4a" entry.
std::optional<int64_t> mp4a_channel_count_position(AVIOContext* in, unsigned track);

}  // namespace outside
