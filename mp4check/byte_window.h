#pragma once
// A window onto a file read with pread: views of its bytes at any offset,
// refilled as they move on, so that memory stays at the window's size
// whatever the file holds. Standard library and POSIX only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace mp4check {

class ByteWindow {
public:
    ByteWindow(int fd, uint64_t file_size, size_t capacity);

    size_t capacity() const { return capacity_; }
    uint64_t file_size() const { return file_size_; }

    // Up to `size` (at most the capacity) bytes at `offset`; fewer where the
    // file ends or a read fails.
    std::span<const uint8_t> view(uint64_t offset, size_t size);
    // Whether a view of `size` bytes at `offset` needs no read.
    bool holds(uint64_t offset, size_t size) const {
        return offset >= start_ && offset - start_ <= filled_ && size <= filled_ - (offset - start_);
    }
    // Fills the whole window from `offset` on; what it holds of that stays
    // and is not read again.
    void fill(uint64_t offset);
    // Whether the `size` bytes at `offset` are those of `data`, read a
    // window at a time.
    bool equals(uint64_t offset, const uint8_t* data, uint64_t size);

private:
    int fd_;
    uint64_t file_size_;
    size_t capacity_;
    // The buffer, made at the first read (a track's own window may never
    // read) and left uninitialised: pread fills what is used.
    uint8_t* buffer();

    std::unique_ptr<uint8_t[]> buffer_;
    uint64_t start_ = 0;  // file offset of buffer_[0]
    size_t filled_ = 0;
    // How much a refill reads: twice what the views used of the last one,
    // so that a track's window reads about its own chunks, not the other
    // tracks' bytes between them.
    size_t read_size_;
    size_t used_ = 0;  // bytes of the last refill that views reached
};

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

}  // namespace mp4check
