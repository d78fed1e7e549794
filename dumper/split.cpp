#include "split.h"

#include <algorithm>
#include <new>
#include <vector>

#include "pmp.h"
#include "pmp_rules.h"
#include "work_files.h"
#include "writers.h"

namespace quorvil {

namespace {

struct Tracks {
    Sink* video = nullptr;
    Sink* audio[pmp::MAX_TRACKS] = {};
    AacTrack aac_tracks[pmp::MAX_TRACKS];
    bool aac = false;
    uint32_t rate = 0;
};

// Writes one packet's frames; false when a write failed. A packet whose own
// layout does not fit in it is skipped whole.
bool write_packet(const uint8_t* pkt, uint64_t size, uint64_t streams, Tracks& t) {
    if (size < pmp::PKT_AUDIO_SIZES) return true;
    const uint64_t frames = pkt[pmp::PKT_AUDIO_FRAMES];
    const uint64_t entries = streams * frames;
    const uint64_t video_at = pmp::PKT_AUDIO_SIZES + 4 * entries;
    if (video_at > size) return true;
    const uint64_t video_size = pmp::rd32(pkt + pmp::PKT_VIDEO_SIZE);
    uint64_t end = video_at + video_size;
    for (uint64_t e = 0; e < entries && end <= size; ++e)
        end += pmp::rd32(pkt + pmp::PKT_AUDIO_SIZES + 4 * e);
    if (end > size) return true;

    if (!dumpavc(*t.video, pkt + video_at, static_cast<uint32_t>(video_size))) return false;
    uint64_t at = video_at + video_size;
    const uint64_t tracks = std::min<uint64_t>(streams, pmp::MAX_TRACKS);
    for (uint64_t s = 0; s < tracks; ++s) {
        for (uint64_t j = 0; j < frames; ++j) {
            const uint32_t len = pmp::rd32(pkt + pmp::PKT_AUDIO_SIZES + 4 * (s * frames + j));
            Sink& out = *t.audio[s];
            const bool ok = t.aac ? dumpaac(out, pkt + at, len, t.rate, t.aac_tracks[s]) : dumpmp3(out, pkt + at, len);
            if (!ok) return false;
            at += len;
        }
    }
    return true;
}

// The index and packets; false when a write failed.
bool split_packets(Source& in, uint32_t frame_count, uint64_t streams, Tracks& t, const Printer& print) {
    const uint64_t index_bytes = uint64_t(4) * frame_count;
    const uint64_t file_size = in.size();
    pmp::WholePackets packets(frame_count, file_size);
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
    const uint64_t capacity = std::min<uint64_t>(largest, file_size - pmp::HEADER_SIZE - index_bytes);
    if (!in.reserve(capacity)) {
        print("read index fail");
        return true;
    }

    for (uint32_t i = 0; i < frame_count; ++i) {
        const uint32_t entry = pmp::rd32(&index[4 * i]);
        // A packet that lies whole in the file fits in the capacity.
        if (!packets.take(entry)) break;
        const uint32_t size = pmp::packet_size(entry);
        const uint8_t* packet = in.take(size);
        if (!packet) break;
        if (!write_packet(packet, size, streams, t)) return false;
    }
    return true;
}

}  // namespace

void split(Source& in, const std::string& path, Outputs& out, const Printer& print) {
    uint8_t bytes[pmp::HEADER_SIZE];
    const pmp::TPmpHeader header = pmp::read_header(bytes, in.read(bytes, sizeof bytes) ? sizeof bytes : 0);
    if (header.verdict == pmp::TPmpHeader::TVerdict::Short) {
        print("error pmp header\n");
        return;
    }
    if (!header.taken()) {
        print("not a pmpavc file\n");
        return;
    }

    Tracks t;
    t.aac = header.aac;
    t.rate = header.audio_rate;
    bool opened = (t.video = out.open(path + work_files::VIDEO)) != nullptr;
    const char* extension = t.aac ? work_files::AAC : work_files::MP3;
    for (uint32_t n = 0; opened && n < header.tracks; ++n)
        opened = (t.audio[n] = out.open(path + work_files::stream_suffix(n, extension))) != nullptr;
    if (!opened) {
        print("can not open output file\n");
        out.close_all();
        return;
    }

    const bool written = split_packets(in, header.frame_count, header.streams, t, print);
    if (!written || !out.close_all()) {
        print("write fail\n");
        out.discard_all();
    }
}

}  // namespace quorvil
