#pragma once
// The samples' bytes of every track the check reads, through one shared
// window while the tracks lie interleaved (as the check reads them, in the
// source's order, they are all near one place in the file), and through a
// small window of each track's own where one lies apart from the rest.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "byte_window.h"

namespace mp4check {

class MediaWindows {
public:
    MediaWindows(int fd, uint64_t file_size);

    // A new reader of the file, by the number views take.
    size_t add_track();
    // The track reads nothing more.
    void done(size_t track);

    // As ByteWindow's, for `track`.
    std::span<const uint8_t> view(size_t track, uint64_t offset, size_t size);
    bool equals(size_t track, uint64_t offset, const uint8_t* data, uint64_t size);
    size_t capacity() const { return own_capacity_; }

private:
    struct Reader {
        uint64_t at = NOT_YET;  // where it read last
        static constexpr uint64_t NOT_YET = UINT64_MAX;
        bool done = false;
        ByteWindow own;
    };
    int fd_;
    uint64_t file_size_;
    size_t own_capacity_;
    ByteWindow shared_;
    std::vector<Reader> readers_;
};

}  // namespace mp4check
