#include "pmp_rules.h"

namespace quorvil::pmp {

bool is_pmp_avc(const uint8_t* header) {
    return rd32(header + OFF_MAGIC) == MAGIC && rd32(header + OFF_VERSION) == VERSION_1 &&
           rd32(header + OFF_VIDEO_FORMAT) == VIDEO_H264;
}

WholePackets::WholePackets(uint32_t frame_count, uint64_t file_size)
    : end_(index_end(frame_count)), file_size_(file_size) {}

bool WholePackets::take(uint32_t entry) {
    const uint32_t size = packet_size(entry);
    if (size == 0 || incomplete()) return false;
    end_ += size;
    if (incomplete()) return false;
    ++count_;
    return true;
}

}  // namespace quorvil::pmp
