#pragma once
// The frames of a raw MP3 stream (Layer III frames back to back, as the
// splitter writes them), read as a stream.
//
// The first frame sets the track: its version, sampling rate and number of
// channels. A frame of the track becomes a sample as it is; frames are not
// decoded. Everything else (bytes that are no header, a frame of another
// track, a cut last frame) is skipped up to the next frame of the track that
// ends at the end of the file or at another of its headers, so that junk
// that looks like a header is passed over too. A stretch so skipped stands
// for as many frames as frames of the first one's length would fill it
// (before the first frame: of the next one's length), and at least one.

#include <cstdint>
#include <optional>
#include <string>

#include "audio_frame_reader.h"
#include "file_window.h"
#include "mp3_header.h"

namespace outside {

class Mp3FrameReader : public AudioFrameReader {
public:
    // Throws ToolError if PATH cannot be opened.
    explicit Mp3FrameReader(const std::string& path);

    AudioStep next() override;
    // The header of the first frame, once next() has given it.
    const Mp3Header& track() const { return *track_; }

private:
    // The frame of the track whose header is at POSITION, if it fits in the
    // file; when CONFIRMED, only if it ends at the end of the file or at
    // another header of the track.
    std::optional<Mp3Header> frame_at(uint64_t position, bool confirmed);
    bool matches_track(const Mp3Header& header) const;

    FileWindow window_;
    uint64_t position_ = 0;
    std::optional<Mp3Header> track_;
};

}  // namespace outside
