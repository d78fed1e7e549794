#include "h264_nal.h"

namespace outside {
namespace {

// Position just after the next 00 00 01 at or after FROM, or SIZE.
size_t after_start_code(const uint8_t* data, size_t size, size_t from) {
    for (size_t i = from; i + 2 < size; ++i) {
        if (data[i + 2] > 1) {
            i += 2;  // no start code can end at i + 1 or i + 2
        } else if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            return i + 3;
        }
    }
    return size;
}

}  // namespace

void for_each_nal(const uint8_t* data, size_t size,
                  const std::function<void(int type, const uint8_t* nal, size_t nal_size)>& visit) {
    size_t begin = after_start_code(data, size, 0);
    while (begin < size) {
        const size_t next = after_start_code(data, size, begin);
        size_t end = next == size ? size : next - 3;
        // Zero bytes before the next start code (a 4-byte start code or
        // trailing_zero_8bits) belong to no NAL unit.
        while (end > begin && data[end - 1] == 0)
            --end;
        if (end > begin)
            visit(data[begin] & 0x1f, data + begin, end - begin);
        begin = next;
    }
}

}  // namespace outside
