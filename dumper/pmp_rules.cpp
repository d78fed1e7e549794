/*
 * Applies the split's acceptance rules. read_header checks size, magic, version and video format
 * in that order, and fills the fields only for a header it takes. WholePackets adds the index
 * entries' sizes, starting where the index ends, until one of them runs past the file.
 */
#include "pmp_rules.h"

#include <algorithm>

namespace quorvil::pmp {

TPmpHeader read_header(const uint8_t* bytes, size_t size) {
    using TVerdict = TPmpHeader::TVerdict;
    if (size < HEADER_SIZE) return {.verdict = TVerdict::Short};
    if (rd32(bytes + OFF_MAGIC) != MAGIC) return {.verdict = TVerdict::NoMagic};
    if (rd32(bytes + OFF_VERSION) != VERSION_1 || rd32(bytes + OFF_VIDEO_FORMAT) != VIDEO_H264)
        return {.verdict = TVerdict::Unsupported};
    const uint32_t streams = rd32(bytes + OFF_AUDIO_STREAM_COUNT);
    return {
        .verdict = TVerdict::Taken,
        .frame_count = rd32(bytes + OFF_FRAME_COUNT),
        .frame_duration = rd32(bytes + OFF_FRAME_DURATION),
        .frame_scale = rd32(bytes + OFF_FRAME_SCALE),
        .aac = rd32(bytes + OFF_AUDIO_FORMAT) != AUDIO_MP3,
        .streams = streams,
        .tracks = std::min(streams, MAX_TRACKS),
        .audio_rate = rd32(bytes + OFF_AUDIO_RATE),
    };
}

WholePackets::WholePackets(uint32_t frame_count, uint64_t file_size)
    : end_(index_end(frame_count)), file_size_(file_size) {}

bool WholePackets::take(uint32_t entry) {
    const uint32_t size = packet_size(entry);
    // Once the file has been overrun, every later take fails too, whatever its entry.
    if (size == 0 || incomplete()) return false;
    // For example, 2 entries in a 200-byte file: end starts at 64; a 100-byte packet ends at 164
    // and counts, and a 50-byte one would end at 214 and is refused.
    end_ += size;
    if (incomplete()) return false;
    ++count_;
    return true;
}

}  // namespace quorvil::pmp
