/*
 * Serves views of file bytes from a single buffer refilled by pread, reading anew only when a view
 * falls outside it. The read size follows how much of the last refill views actually reached.
 */
#include "byte_window.h"

#include <algorithm>
#include <cstring>

#include "read_at.h"

namespace mp4check {

namespace {
constexpr size_t SMALLEST_READ = 16 * 1024;
}

ByteWindow::ByteWindow(int fd, uint64_t file_size, size_t capacity)
    : fd_(fd),
      file_size_(file_size),
      capacity_(static_cast<size_t>(std::min<uint64_t>(capacity, std::max<uint64_t>(file_size, 1)))),
      read_size_(capacity_) {}

uint8_t* ByteWindow::buffer() {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<uint8_t[]>(capacity_);
    return buffer_.get();
}

std::span<const uint8_t> ByteWindow::view(uint64_t offset, size_t size) {
    if (offset >= file_size_) return {};
    size = static_cast<size_t>(std::min<uint64_t>({size, capacity_, file_size_ - offset}));
    if (offset < start_ || offset + size > start_ + filled_) {
        // For example, if views reached 5000 bytes of the last refill, 2*5000 is raised to the 16
        // KiB floor; the result never exceeds the capacity.
        read_size_ = std::clamp(2 * used_, std::min(SMALLEST_READ, capacity_), capacity_);
        // At least the requested size is read, even when the adaptive size is smaller.
        const ssize_t got = bytes::read_at(fd_, buffer(), std::max(size, read_size_), offset);
        start_ = offset;
        filled_ = got > 0 ? static_cast<size_t>(got) : 0;
        used_ = 0;
    }
    const size_t at = static_cast<size_t>(offset - start_);
    // After a short or failed read, fewer bytes are given, possibly none.
    const size_t given = std::min(size, filled_ - at);
    used_ = std::max(used_, at + given);
    return {buffer_.get() + at, given};
}

void ByteWindow::fill(uint64_t offset) {
    // What the window holds from offset on moves to its front; only the rest is read.
    size_t kept = 0;
    if (offset >= start_ && offset - start_ < filled_) {
        kept = filled_ - static_cast<size_t>(offset - start_);
        std::memmove(buffer(), buffer_.get() + (offset - start_), kept);
    }
    const uint64_t from = offset + kept;
    const ssize_t got = from < file_size_ ? bytes::read_at(fd_, buffer() + kept, capacity_ - kept, from) : 0;
    start_ = offset;
    filled_ = kept + (got > 0 ? static_cast<size_t>(got) : 0);
    // The whole fill counts as used, so the next refill reads twice this amount, up to the
    // capacity.
    used_ = filled_;
}

bool ByteWindow::equals(uint64_t offset, const uint8_t* data, uint64_t size) {
    while (size > 0) {
        const std::span<const uint8_t> here = view(offset, static_cast<size_t>(std::min<uint64_t>(size, capacity_)));
        // An empty view (end of file or failed read) ends the comparison as unequal.
        if (here.empty() || std::memcmp(here.data(), data, here.size()) != 0) return false;
        offset += here.size();
        data += here.size();
        size -= here.size();
    }
    return true;
}

}  // namespace mp4check
