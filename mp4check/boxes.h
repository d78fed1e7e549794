#pragma once
// The box tree of an MP4 file: each box's type and extent, read one header
// at a time, never past its parent or the file.

#include <cstdint>
#include <optional>

#include "byte_window.h"

namespace mp4check {

constexpr uint32_t fourcc(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint8_t(name[3]);
}

struct Box {
    uint32_t type = 0;
    uint64_t start = 0;    // of its header
    uint64_t payload = 0;  // after its header
    uint64_t end = 0;      // past its last byte
    uint64_t payload_size() const { return end - payload; }
};

// The boxes one after another in [from, to): a box that does not fit ends
// the walk.
class BoxWalk {
public:
    BoxWalk(ByteWindow& file, uint64_t from, uint64_t to) : file_(file), at_(from), to_(to) {}
    BoxWalk(ByteWindow& file, const Box& parent) : BoxWalk(file, parent.payload, parent.end) {}
    std::optional<Box> next();
    // Where the next box would start.
    uint64_t position() const { return at_; }

private:
    ByteWindow& file_;
    uint64_t at_;
    uint64_t to_;
};

// The first child of `parent` of `type`, after skipping `skip` bytes of the
// parent's own fields.
std::optional<Box> find_child(ByteWindow& file, const Box& parent, uint32_t type, uint64_t skip = 0);

}  // namespace mp4check
