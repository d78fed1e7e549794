#include "media_windows.h"

#include <algorithm>
#include <limits>

namespace mp4check {

namespace {
// Small enough that what a read brings stays in the CPU's cache until it is
// compared; the tracks' samples near one place fit in it all the same.
constexpr size_t SHARED_WINDOW = 128 * 1024;
constexpr size_t OWN_WINDOW = 256 * 1024;
}  // namespace

MediaWindows::MediaWindows(int fd, uint64_t file_size)
    : fd_(fd), file_size_(file_size), own_capacity_(OWN_WINDOW), shared_(fd, file_size, SHARED_WINDOW) {}

size_t MediaWindows::add_track() {
    readers_.push_back(Reader{Reader::NOT_YET, false, ByteWindow(fd_, file_size_, OWN_WINDOW)});
    return readers_.size() - 1;
}

void MediaWindows::done(size_t track) { readers_[track].done = true; }

std::span<const uint8_t> MediaWindows::view(size_t track, uint64_t offset, size_t size) {
    readers_[track].at = offset;
    size = std::min(size, own_capacity_);
    if (shared_.holds(offset, size)) return shared_.view(offset, size);
    // The shared window moves on to the first place a track still reads,
    // when this view then lies in it; a track far from the rest reads alone.
    // Tracks that have not read yet hold it nowhere: a later stretch's
    // tracks begin far into the file.
    uint64_t lowest = std::numeric_limits<uint64_t>::max();
    for (const Reader& r : readers_)
        if (!r.done) lowest = std::min(lowest, r.at);
    if (offset >= lowest && offset - lowest + size <= shared_.capacity()) {
        shared_.fill(lowest);
        return shared_.view(offset, size);
    }
    return readers_[track].own.view(offset, size);
}

bool MediaWindows::equals(size_t track, uint64_t offset, const uint8_t* data, uint64_t size) {
    while (size > 0) {
        const std::span<const uint8_t> here = view(track, offset, static_cast<size_t>(std::min<uint64_t>(size, own_capacity_)));
        if (here.empty() || !std::equal(here.begin(), here.end(), data)) return false;
        offset += here.size();
        data += here.size();
        size -= here.size();
    }
    return true;
}

}  // namespace mp4check
