#pragma once
// The frames of an ADTS stream, read as a stream, each either usable (its
// payload becomes a sample) or not (it becomes silence of the same length).
//
// The first frame with a payload sets the track's configuration. A frame is
// unusable when it has no payload, or when its object type or sampling rate
// differs from the track's; payloads are not decoded. Bytes that are no
// frame (a damaged header, a cut last frame, junk) are skipped up to the
// next frame of the track's configuration that ends at the end of the file
// or at another header, so that junk that looks like a header is passed
// over too.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "adts_header.h"
#include "file_window.h"

namespace outside {

struct AdtsStep {
    enum Kind { Frame, Unusable, End } kind = End;
    AdtsHeader header;                // Frame: its header
    std::span<const uint8_t> payload; // Frame: valid until the next step
    // Unusable: the number of frames it stands for (at least 1). Skipped
    // bytes count as as many frames as the track's frames so far take on
    // average for that many bytes (before the first usable frame: the next
    // one's size), so that what follows keeps its time.
    int64_t frames = 0;
};

class AdtsFrameReader {
public:
    // Throws ToolError if PATH cannot be opened.
    explicit AdtsFrameReader(const std::string& path);

    // The next frame, or run of unusable bytes. Throws ToolError on a read error.
    AdtsStep next();

private:
    // The frame whose header is at POSITION, if it is one that fits in the
    // file; when CONFIRMED, only if it ends at the end of the file or at
    // another header.
    std::optional<AdtsHeader> frame_at(uint64_t position, bool confirmed);
    bool matches_track(const AdtsHeader& header) const;
    int64_t frames_for(uint64_t bytes, const std::optional<AdtsHeader>& following) const;

    FileWindow window_;
    uint64_t position_ = 0;
    std::optional<AdtsHeader> track_;
    uint64_t usable_bytes_ = 0;
    int64_t usable_frames_ = 0;
};

}  // namespace outside
