/*
 * Walks MP4 boxes through a ByteWindow, viewing at most 16 header bytes per box. next() moves past
 * each box it returns, and find_child scans one parent's children in order for the first box of a
 * type.
 */
#include "boxes.h"

namespace mp4check {

std::optional<Box> BoxWalk::next() {
    // Fewer than 8 bytes cannot hold a box header.
    if (at_ >= to_ || to_ - at_ < 8) return std::nullopt;
    const std::span<const uint8_t> head = file_.view(at_, 16);
    if (head.size() < 8) return std::nullopt;
    Box box;
    box.type = be32(head.data() + 4);
    box.start = at_;
    uint64_t size = be32(head.data());
    uint64_t header = 8;
    // A size of 1 means a 64-bit size follows the type.
    if (size == 1) {
        if (head.size() < 16) return std::nullopt;
        size = be64(head.data() + 8);
        header = 16;
    } else if (size == 0) {
        size = to_ - at_;  // to the end of its parent
    }
    // A size smaller than its own header, or one running past the parent, ends the walk, so a bad
    // box can neither stall the walk nor escape its parent.
    if (size < header || size > to_ - at_) return std::nullopt;
    box.payload = at_ + header;
    box.end = at_ + size;
    at_ = box.end;
    return box;
}

std::optional<Box> find_child(ByteWindow& file, const Box& parent, uint32_t type, uint64_t skip) {
    if (skip > parent.payload_size()) return std::nullopt;
    BoxWalk walk(file, parent.payload + skip, parent.end);
    while (const std::optional<Box> box = walk.next())
        if (box->type == type) return box;
    return std::nullopt;
}

}  // namespace mp4check
