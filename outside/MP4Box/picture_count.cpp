#include "picture_count.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "h264_nal.h"
#include "read_at.h"
#include "tool_error.h"

namespace outside {
namespace {

constexpr size_t BLOCK = 1 << 18;
// The two zero bytes of a start code before its 01, and the two bytes after
// it that tell.
constexpr uint64_t BEFORE = 2;
constexpr uint64_t AFTER = 2;
// A stream this long is counted in two halves at once.
constexpr uint64_t SPLIT_SIZE = 4 << 20;

bool starts_picture(const uint8_t* nal) {
    const int type = nal[0] & 0x1F;
    // first_mb_in_slice is ue(v): 0 is the single bit 1.
    return (type == NAL_SLICE || type == NAL_IDR_SLICE) && (nal[1] & 0x80);
}

// Up to SIZE bytes at OFFSET; fewer only where the file ends.
size_t read_at(int fd, const std::string& path, uint8_t* data, size_t size, uint64_t offset) {
    const ssize_t got = bytes::read_at(fd, data, size, offset);
    if (got < 0)
        throw ToolError("cannot read " + quoted(path) + ": " + std::strerror(errno));
    return static_cast<size_t>(got);
}

// The pictures whose start code has its 01 byte in [BEGIN, END) of the file.
int64_t count_range(int fd, const std::string& path, uint64_t begin, uint64_t end) {
    std::vector<uint8_t> buffer(BEFORE + BLOCK + AFTER);
    int64_t pictures = 0;
    for (uint64_t block = begin; block < end; block += BLOCK) {
        const uint64_t from = block >= BEFORE ? block - BEFORE : 0;
        const uint64_t stop = std::min(block + BLOCK, end);
        const size_t got = read_at(fd, path, buffer.data(), static_cast<size_t>(stop + AFTER - from), from);
        const uint8_t* const data_end = buffer.data() + got;
        const uint8_t* const last = buffer.data() + (stop - from);  // past the last 01 of the block
        for (const uint8_t* nal = buffer.data(); (nal = after_start_code(nal, data_end)) < data_end && nal - 1 < last;) {
            if (nal + AFTER <= data_end)
                pictures += starts_picture(nal);
        }
        if (got < stop + AFTER - from)
            break;
    }
    return pictures;
}

struct DescriptorCloser {
    void operator()(const int* fd) const { close(*fd); }
};

}  // namespace

int64_t count_h264_pictures(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ToolError("cannot open " + quoted(path) + ": " + std::strerror(errno));
    const std::unique_ptr<const int, DescriptorCloser> closer(&fd);
    struct stat status {};
    if (fstat(fd, &status) != 0)
        throw ToolError("cannot read " + quoted(path) + ": " + std::strerror(errno));
    const uint64_t size = static_cast<uint64_t>(status.st_size);
    if (size < SPLIT_SIZE)
        return count_range(fd, path, 0, size);
    const uint64_t half = size / 2;
    std::future<int64_t> second = std::async(std::launch::async, [&] { return count_range(fd, path, half, size); });
    const int64_t first = count_range(fd, path, 0, half);
    return first + second.get();
}

}  // namespace outside
