#pragma once
// The packets of a PMP file as the split reads them: the header it takes,
// then each whole packet's frames in order. Quorvil writes them out; the
// check of an MP4 compares them. Standard library only.

#include <cstdint>
#include <functional>
#include <optional>

#include "pmp.h"
#include "split.h"

namespace quorvil {

// What the header says of the streams.
struct PmpStreams {
    uint32_t frame_count = 0;  // index entries
    uint32_t streams = 0;      // audio streams the packets carry
    bool aac = false;
    uint32_t rate = 0;         // audio sampling rate, Hz
    // The audio streams written out (at most pmp::MAX_TRACKS).
    uint32_t tracks() const { return streams < pmp::MAX_TRACKS ? streams : pmp::MAX_TRACKS; }
};

// One packet whose layout fits in it.
class PacketFrames {
public:
    // None when the packet's own layout does not fit in its `size` bytes.
    // `index`: the packet's entry in the index.
    static std::optional<PacketFrames> parse(const uint8_t* packet, uint64_t size, uint64_t streams,
                                             uint32_t index = 0);

    uint32_t index() const { return index_; }
    const uint8_t* video() const { return packet_ + video_at_; }
    uint32_t video_size() const { return video_size_; }

    // Calls each(stream, frame, length) for the frames of the streams written
    // out, stream by stream, in order; stops at the first false and returns it.
    template <typename Each>
    bool audio_frames(uint64_t tracks, Each&& each) const {
        uint64_t at = video_at_ + video_size_;
        for (uint64_t s = 0; s < tracks && s < streams_; ++s) {
            for (uint64_t j = 0; j < frames_; ++j) {
                const uint32_t length = pmp::rd32(packet_ + pmp::PKT_AUDIO_SIZES + 4 * (s * frames_ + j));
                if (!each(static_cast<uint32_t>(s), packet_ + at, length)) return false;
                at += length;
            }
        }
        return true;
    }

private:
    const uint8_t* packet_ = nullptr;
    uint32_t index_ = 0;
    uint64_t streams_ = 0;
    uint64_t frames_ = 0;
    uint64_t video_at_ = 0;
    uint32_t video_size_ = 0;
};

// Reads the header; prints "error pmp header" or "not a pmpavc file" and
// gives none when the split does not take it.
std::optional<PmpStreams> read_pmp_header(Source& in, const Printer& print);

// Reads the index and hands each packet the split gets in full, and whose
// layout fits, to `each`, from packet `first` on (those before it are passed
// over unread); prints why the split gets none ("read index fail", "malloc
// fail"). False when `each` returned false.
bool read_packets(Source& in, const PmpStreams& pmp, const Printer& print,
                  const std::function<bool(const PacketFrames&)>& each, uint32_t first = 0);

}  // namespace quorvil
