#pragma once
// Whether a PMP file holds every packet its index names.

#include <cstdint>
#include <string>

namespace tovrane {

struct TSourceCheck {
    // Only a file with a whole PMP header of the right magic, version and
    // video format, and at least one frame, is checked; others are left to the split.
    bool Checked = false;
    uint32_t FrameCount = 0;    // the header's frame_count
    uint32_t WholePackets = 0;  // packets the split gets in full, up to the first short one
    bool Incomplete = false;    // the file ends before a packet (or the index) does
};

// Reads P's header and index (in small blocks, whatever frame_count says)
// and compares the packets' sizes with what follows the index. An empty
// index entry ends the packets the split gets, as it ends the split.
TSourceCheck CheckSource(const std::string& P);

}  // namespace tovrane
