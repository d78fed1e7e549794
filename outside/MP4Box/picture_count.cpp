#include "picture_count.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tool_error.h"

namespace outside {
namespace {

constexpr size_t BLOCK = 1 << 20;
// A start code's bytes before the 0x01, and the two bytes after it that tell.
constexpr size_t BEFORE = 2;
constexpr size_t AFTER = 2;

bool starts_picture(const uint8_t* nal) {
    const int type = nal[0] & 0x1F;
    // first_mb_in_slice is ue(v): 0 is the single bit 1.
    return (type == 1 || type == 5) && (nal[1] & 0x80);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int64_t count_h264_pictures(const std::string& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw ToolError("cannot open " + quoted(path));
    std::vector<uint8_t> buffer(BEFORE + BLOCK + AFTER);
    // Bytes kept from the block before, so that a start code across two blocks is seen.
    size_t kept = 0;
    int64_t pictures = 0;
    for (;;) {
        const size_t got = std::fread(buffer.data() + kept, 1, BLOCK, file.get());
        if (got == 0) {
            if (std::ferror(file.get()))
                throw ToolError("cannot read " + quoted(path));
            return pictures;
        }
        const size_t filled = kept + got;
        // The 0x01 of each start code whose two following bytes are here.
        const uint8_t* at = buffer.data() + BEFORE;
        const uint8_t* const end = buffer.data() + (filled > AFTER ? filled - AFTER : 0);
        while (at < end && (at = static_cast<const uint8_t*>(std::memchr(at, 1, end - at)))) {
            if (at[-1] == 0 && at[-2] == 0 && starts_picture(at + 1))
                ++pictures;
            ++at;
        }
        // The last bytes, not yet looked at as a 0x01, come again at the front.
        kept = std::min(filled, BEFORE + AFTER);
        std::memmove(buffer.data(), buffer.data() + filled - kept, kept);
    }
}

}  // namespace outside
