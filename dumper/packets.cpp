/*
 * Reads a PMP source as the split does: the header, then the index, then each packet that lies
 * whole in the file. read_packets must follow read_pmp_header on the same Source, since it reads
 * the index right after the header. It sizes the Source's buffer once from the largest index
 * entry, then takes packets in place. Each packet whose layout parses goes to the callback.
 */
#include "packets.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "pmp_rules.h"

namespace quorvil {

std::optional<PacketFrames> PacketFrames::parse(const uint8_t* packet, uint64_t size, uint64_t streams,
                                                uint32_t index) {
    if (size < pmp::PKT_AUDIO_SIZES) return std::nullopt;
    PacketFrames p;
    p.packet_ = packet;
    p.index_ = index;
    p.streams_ = streams;
    p.frames_ = packet[pmp::PKT_AUDIO_FRAMES];
    // entries stays far below overflow, since frames_ is one byte. For example, 2 streams and 3
    // frames give 6 size words, which puts the video at 13 + 24 = 37.
    const uint64_t entries = streams * p.frames_;
    p.video_at_ = pmp::PKT_AUDIO_SIZES + 4 * entries;
    if (p.video_at_ > size) return std::nullopt;
    p.video_size_ = pmp::rd32(packet + pmp::PKT_VIDEO_SIZE);
    uint64_t end = p.video_at_ + p.video_size_;
    // Summing stops as soon as end passes size, so a long size table cannot carry end into
    // overflow.
    for (uint64_t e = 0; e < entries && end <= size; ++e) end += pmp::rd32(packet + pmp::PKT_AUDIO_SIZES + 4 * e);
    if (end > size) return std::nullopt;
    return p;
}

std::optional<PmpStreams> read_pmp_header(Source& in, const Printer& print) {
    uint8_t bytes[pmp::HEADER_SIZE];
    // A failed read passes size 0, which read_header reports as Short.
    const pmp::TPmpHeader header = pmp::read_header(bytes, in.read(bytes, sizeof bytes) ? sizeof bytes : 0);
    if (header.verdict == pmp::TPmpHeader::TVerdict::Short) {
        print("error pmp header\n");
        return std::nullopt;
    }
    if (!header.taken()) {
        print("not a pmpavc file\n");
        return std::nullopt;
    }
    PmpStreams s;
    s.frame_count = header.frame_count;
    s.streams = header.streams;
    s.aac = header.aac;
    s.rate = header.audio_rate;
    return s;
}

bool read_packets(Source& in, const PmpStreams& pmp, const Printer& print,
                  const std::function<bool(const PacketFrames&)>& each, uint32_t first) {
    const uint32_t frame_count = pmp.frame_count;
    const uint64_t index_bytes = uint64_t(4) * frame_count;
    const uint64_t file_size = in.size();
    pmp::WholePackets packets(frame_count, file_size);
    // These failures print a message yet return true; false is kept for a callback that refused a
    // packet.
    if (frame_count == 0 || packets.incomplete()) {
        print("read index fail");
        return true;
    }
    std::vector<uint8_t> index;
    try {
        index.resize(index_bytes);
    } catch (const std::bad_alloc&) {
        print("malloc fail");
        return true;
    }
    if (!in.read(index.data(), index.size())) {
        print("read index fail");
        return true;
    }

    // No packet can be longer than what follows the index.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < frame_count; ++i)
        largest = std::max(largest, pmp::packet_size(pmp::rd32(&index[4 * i])));
    // This cannot underflow, because packets.incomplete() was false and so the file reaches past
    // the index.
    const uint64_t capacity = std::min<uint64_t>(largest, file_size - pmp::HEADER_SIZE - index_bytes);
    if (!in.reserve(capacity)) {
        print("read index fail");
        return true;
    }

    uint64_t passed = 0;  // bytes of the packets before `first`
    for (uint32_t i = 0; i < frame_count; ++i) {
        const uint32_t entry = pmp::rd32(&index[4 * i]);
        // A packet that lies whole in the file fits in the capacity.
        if (!packets.take(entry)) break;
        const uint32_t size = pmp::packet_size(entry);
        // Packets before first are only counted, and their bytes are passed over in one skip just
        // before the first packet taken.
        if (i < first) {
            passed += size;
            continue;
        }
        if (passed > 0 && !in.skip(std::exchange(passed, 0))) break;
        const uint8_t* packet = in.take(size);
        if (!packet) break;
        // A packet whose own layout does not fit in it is skipped whole.
        const std::optional<PacketFrames> frames = PacketFrames::parse(packet, size, pmp.streams, i);
        // A packet whose layout does not parse is dropped silently, and reading goes on.
        if (frames && !each(*frames)) return false;
    }
    return true;
}

}  // namespace quorvil
