#include "sample_entry.h"

extern "C" {
#include <libavutil/macros.h>
}

namespace outside {
namespace {

struct Box {
    uint32_t type;     // as MKTAG gives it
    int64_t contents;  // file position after its header
    int64_t end;
};

// The box at IN's position, if it lies before END.
std::optional<Box> read_box(AVIOContext* in, int64_t end) {
    const int64_t start = avio_tell(in);
    if (start < 0 || end - start < 8)
        return std::nullopt;
    uint64_t size = avio_rb32(in);
    const uint32_t type = avio_rl32(in);
    if (size == 1)
        size = avio_rb64(in);
    else if (size == 0)
        size = static_cast<uint64_t>(end - start);
    const int64_t header = avio_tell(in) - start;
    if (size < static_cast<uint64_t>(header) || size > static_cast<uint64_t>(end - start))
        return std::nullopt;
    return Box{type, start + header, start + static_cast<int64_t>(size)};
}

// The box TYPE that comes INDEX boxes of its kind after IN's position,
// among those before END; IN is left at its contents.
std::optional<Box> find_box(AVIOContext* in, int64_t end, uint32_t type, unsigned index = 0) {
    while (const std::optional<Box> box = read_box(in, end)) {
        if (box->type == type && index-- == 0)
            return box;
        if (avio_seek(in, box->end, SEEK_SET) < 0)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> mp4a_channel_count_position(AVIOContext* in, unsigned track) {
    if (avio_seek(in, 0, SEEK_SET) < 0)
        return std::nullopt;
    std::optional<Box> box = find_box(in, avio_size(in), MKTAG('m', 'o', 'o', 'v'));
    if (box)
        box = find_box(in, box->end, MKTAG('t', 'r', 'a', 'k'), track);
    for (const uint32_t inner : {MKTAG('m', 'd', 'i', 'a'), MKTAG('m', 'i', 'n', 'f'), MKTAG('s', 't', 'b', 'l'),
                                 MKTAG('s', 't', 's', 'd')})
        if (box)
            box = find_box(in, box->end, inner);
    if (!box)
        return std::nullopt;
    avio_skip(in, 8);  // version, flags, entry_count
    const std::optional<Box> entry = read_box(in, box->end);
    if (!entry || entry->type != MKTAG('m', 'p', '4', 'a'))
        return std::nullopt;
    // reserved, data_reference_index, then version, revision level, vendor
    return entry->contents + 16;
}

}  // namespace outside
