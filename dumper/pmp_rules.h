#pragma once
// What the split takes from a PMP file: the header it accepts and the
// packets it gets in full. Quorvil splits by these rules, and the engine
// reads a source by them. Standard library only.

#include <cstddef>
#include <cstdint>

#include "pmp.h"

namespace quorvil::pmp {

// A header as the split reads it. Only a header the split takes has its
// fields read; the others keep theirs at zero.
struct TPmpHeader {
    enum class TVerdict {
        Short,        // fewer than HEADER_SIZE bytes
        NoMagic,      // no "pmpm"
        Unsupported,  // another version, or no H.264 video
        Taken,
    };
    TVerdict verdict = TVerdict::Short;
    uint32_t frame_count = 0;     // packets, and entries of the index
    uint32_t frame_duration = 0;  // a frame lasts frame_duration / frame_scale seconds
    uint32_t frame_scale = 0;
    bool aac = false;             // otherwise MP3
    uint32_t streams = 0;         // audio streams as declared: each packet's layout
    uint32_t tracks = 0;          // the streams split into files: at most MAX_TRACKS
    uint32_t audio_rate = 0;      // Hz

    bool taken() const { return verdict == TVerdict::Taken; }
};

// The header at the start of the size bytes at bytes.
TPmpHeader read_header(const uint8_t* bytes, size_t size);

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
