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
#include <string>

#include "adts_header.h"
#include "audio_frame_reader.h"
#include "file_window.h"

namespace outside {

// A usable frame's sample is its payload. An unusable frame stands for one
// silent frame; skipped bytes count as as many frames as the track's frames
// so far take on average for that many bytes (before the first usable
// frame: the next one's size), so that what follows keeps its time.
class AdtsFrameReader : public AudioFrameReader {
public:
    // Throws ToolError if PATH cannot be opened.
    explicit AdtsFrameReader(const std::string& path);

    AudioStep next() override;
    // The header of the first usable frame, once next() has given it.
    const AdtsHeader& track() const { return *track_; }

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
