#pragma once
// Whether a file can be converted at all, told before any tool runs, and
// whether a PMP file holds every packet its index names.

#include <cstdint>
#include <string>

namespace tovrane {

// Why a file cannot be converted, as far as it can be told without a tool.
enum class TSourceProblem {
    None,
    NotLocal,          // the path does not begin with "/": a dropped URL that is no local file
    Missing,           // nothing has that name (nor can: a name with a NUL byte)
    NotRegular,        // a folder given as a file, a FIFO, a device
    FolderUnreadable,  // a folder that cannot be listed
    Unreadable,        // a file this user may not read
    NotPmp,            // shorter than the PMP header, or without "pmpm"
    Unsupported,       // a PMP file of another version, or without H.264 video
};

struct TSourceCheck {
    TSourceProblem Problem = TSourceProblem::None;
    // Only a file without a problem and with at least one frame is checked
    // for its packets; one without frames is left to the split.
    uint32_t FrameCount = 0;    // the header's frame_count
    uint32_t WholePackets = 0;  // packets the split gets in full, up to the first short one
    bool Incomplete = false;    // the file ends before a packet (or the index) does
};

// Problem tells why P cannot be converted, where that can be told (a name
// that is no regular file is never opened); otherwise it reads P's index (in
// small blocks, whatever frame_count says) and compares the packets' sizes
// with what follows the index. An empty index entry ends the packets the
// split gets, as it ends the split.
TSourceCheck CheckSource(const std::string& P);

}  // namespace tovrane
