#include "h264_recovery_point.h"

#include <vector>

namespace outside {
namespace {

constexpr unsigned SEI_RECOVERY_POINT = 6;
// An SEI header, one recovery point message of one byte: recovery_frame_cnt
// 0, exact_match_flag 1, broken_link_flag 0, changing_slice_group_idc 0, its
// alignment bits; then the RBSP stop bit.
constexpr uint8_t RECOVERY_POINT_SEI[] = {0x06, 0x06, 0x01, 0xC4, 0x80};

// The payload of NAL without its emulation prevention bytes.
std::vector<uint8_t> rbsp(const uint8_t* nal, size_t size) {
    std::vector<uint8_t> bytes;
    int zeros = 0;
    for (size_t i = 1; i < size; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        bytes.push_back(nal[i]);
    }
    return bytes;
}

// A payload type or size: 0xFF bytes, each adding 255, then the last byte.
bool read_sei_number(const std::vector<uint8_t>& bytes, size_t& at, size_t& value) {
    value = 0;
    while (at < bytes.size() && bytes[at] == 0xFF) value += bytes[at++];
    if (at >= bytes.size()) return false;
    value += bytes[at++];
    return true;
}

}  // namespace

bool has_recovery_point(const uint8_t* nal, size_t size) {
    const std::vector<uint8_t> bytes = rbsp(nal, size);
    size_t at = 0;
    size_t type = 0, payload = 0;
    // Messages until the stop bit's byte.
    while (at + 1 < bytes.size() && read_sei_number(bytes, at, type) && read_sei_number(bytes, at, payload)) {
        if (type == SEI_RECOVERY_POINT) return true;
        at += payload;
    }
    return false;
}

std::span<const uint8_t> recovery_point_sei() {
    return RECOVERY_POINT_SEI;
}

}  // namespace outside
