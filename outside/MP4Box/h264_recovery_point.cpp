#include "h264_recovery_point.h"

#include <cstring>
#include <vector>

#include "h264_nal.h"
#include "tool_error.h"

namespace outside {
namespace {

constexpr int NAL_SEI = 6;
constexpr unsigned SEI_RECOVERY_POINT = 6;
// 00 00 00 01, an SEI header, one recovery point message of one byte:
// recovery_frame_cnt 0, exact_match_flag 1, broken_link_flag 0,
// changing_slice_group_idc 0, its alignment bits; then the RBSP stop bit.
constexpr uint8_t RECOVERY_POINT_SEI[] = {0, 0, 0, 1, 0x06, 0x06, 0x01, 0xC4, 0x80};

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

void mark_recovery_point(Packet& sample) {
    const uint8_t* data = sample->data;
    const size_t size = static_cast<size_t>(sample->size);
    bool marked = false;
    const uint8_t* first_slice = nullptr;
    for_each_nal(data, size, [&](int type, const uint8_t* nal, size_t nal_size) {
        if (type == NAL_SEI && !first_slice) marked = marked || has_recovery_point(nal, nal_size);
        if (is_slice(type) && !first_slice) first_slice = nal;
    });
    if (marked || !first_slice) return;
    // The slice's start code: the zero bytes and the 01 before its header byte.
    size_t at = static_cast<size_t>(first_slice - data) - 3;
    while (at > 0 && data[at - 1] == 0) --at;

    Packet marked_sample = make_packet();
    check_av(av_new_packet(marked_sample.get(), static_cast<int>(size + sizeof RECOVERY_POINT_SEI)), "out of memory");
    uint8_t* out = marked_sample->data;
    std::memcpy(out, data, at);
    std::memcpy(out + at, RECOVERY_POINT_SEI, sizeof RECOVERY_POINT_SEI);
    std::memcpy(out + at + sizeof RECOVERY_POINT_SEI, data + at, size - at);
    check_av(av_packet_copy_props(marked_sample.get(), sample.get()), "out of memory");
    sample = std::move(marked_sample);
}

}  // namespace outside
