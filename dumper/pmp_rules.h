#pragma once
// What the split takes from a PMP file: the header it accepts and the
// packets it gets in full. Quorvil splits by these rules, and the engine
// checks a source by them before the split. Standard library only.

#include <cstdint>

#include "pmp.h"

namespace quorvil::pmp {

// Whether the HEADER_SIZE bytes at header are a header the split takes:
// the magic, version 1 and H.264 video.
bool is_pmp_avc(const uint8_t* header);

// Counts the packets the split gets in full, from the index entries in
// order: the split ends at an empty entry, and at the first packet that
// ends past the file.
class WholePackets {
public:
    // The packets of an index of frame_count entries in a file of file_size bytes.
    WholePackets(uint32_t frame_count, uint64_t file_size);
    // Takes the next entry: true when its packet lies whole in the file,
    // false when the split ends at it.
    bool take(uint32_t entry);
    // The whole packets taken.
    uint32_t count() const { return count_; }
    // Whether the file ends before a packet does.
    bool incomplete() const { return end_ > file_size_; }

private:
    uint64_t end_;  // where the packets taken end
    uint64_t file_size_;
    uint32_t count_ = 0;
};

}  // namespace quorvil::pmp
