#include "h264_nal.h"

#include <cstring>

namespace outside {

const uint8_t* after_start_code(const uint8_t* from, const uint8_t* end) {
    if (end - from < 3)
        return end;
    // Each 01 byte, then the two before it.
    for (const uint8_t* at = from + 2; at < end; ++at) {
        at = static_cast<const uint8_t*>(std::memchr(at, 1, static_cast<size_t>(end - at)));
        if (!at)
            return end;
        if (at[-1] == 0 && at[-2] == 0)
            return at + 1;
    }
    return end;
}

void for_each_nal(const uint8_t* data, size_t size,
                  const std::function<void(int type, const uint8_t* nal, size_t nal_size)>& visit) {
    const uint8_t* const end = data + size;
    const uint8_t* begin = after_start_code(data, end);
    while (begin < end) {
        const uint8_t* next = after_start_code(begin, end);
        const uint8_t* nal_end = next == end ? end : next - 3;
        // Zero bytes before the next start code (a 4-byte start code or
        // trailing_zero_8bits) belong to no NAL unit.
        while (nal_end > begin && nal_end[-1] == 0)
            --nal_end;
        if (nal_end > begin)
            visit(begin[0] & 0x1f, begin, static_cast<size_t>(nal_end - begin));
        begin = next;
    }
}

}  // namespace outside
