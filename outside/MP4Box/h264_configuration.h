#pragma once
// The AVC decoder configuration record (avcC) of a track, from its
// parameter sets, byte for byte as libavformat's MP4 muxer builds it from
// Annex B extradata; the samples then carry 4-byte NAL unit lengths.

#include <cstdint>
#include <vector>

namespace outside {

// SETS: SPS and PPS units in stream order, each from its header byte on.
// Throws ToolError when they make no record: no SPS or PPS, an SPS too
// short, too many sets, or a set over 65535 bytes.
std::vector<uint8_t> avc_configuration(const std::vector<std::vector<uint8_t>>& sets);

}  // namespace outside
