#pragma once
// What an MP4 file says of its tracks: the handler, the sample entry with
// its avcC or esds, the times, and where each sample table lies. The tables
// themselves stay in the file and are read through windows (samples.h).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "boxes.h"

namespace mp4check {

// A table of fixed-size entries inside a box; `available` counts the
// entries that lie in the box, `count` those it claims.
struct Table {
    bool present = false;
    uint64_t offset = 0;
    uint64_t count = 0;
    uint64_t available = 0;
    uint32_t entry_size = 0;
};

struct AvcConfig {
    uint8_t length_size = 0;  // 1, 2 or 4; 0 when there is no avcC
    std::vector<std::vector<uint8_t>> parameter_sets;  // its SPS and PPS
};

struct AudioConfig {
    uint16_t channels = 0;            // of the sample entry
    uint32_t sample_rate = 0;         // of the sample entry, Hz
    bool has_esds = false;
    uint8_t object_type = 0;          // objectTypeIndication: 0x40 AAC, 0x69/0x6B MP3
    std::vector<uint8_t> decoder_specific;  // the AudioSpecificConfig for AAC
};

struct Track {
    uint32_t handler = 0;     // hdlr's handler type
    uint32_t entry_type = 0;  // the first sample entry's format
    uint32_t timescale = 0;   // mdhd
    uint64_t media_duration = 0;
    // The edit list's length in the movie's timescale, edits of media only.
    std::optional<uint64_t> edited_duration;
    AvcConfig avc;
    AudioConfig audio;

    uint32_t constant_size = 0;  // stsz's sample_size
    uint64_t sample_count = 0;   // stsz's sample_count
    Table sizes;                 // stsz entries (when constant_size is 0)
    Table chunk_offsets;         // stco or co64
    Table chunks;                // stsc
    Table times;                 // stts
    Table composition;           // ctts
    Table sync;                  // stss; absent: every sample is sync

    bool is_h264() const;
    bool is_audio() const;
};

// At most one video track and this many audio tracks are kept: the rest
// are not judged.
constexpr size_t MAX_AUDIO_TRACKS = 10;
constexpr size_t MAX_MEDIA_RANGES = 4096;

struct Mp4File {
    uint32_t movie_timescale = 0;
    std::optional<Track> video;   // the first H.264 track
    std::vector<Track> audio;     // the audio tracks in order
    // Where the payloads of the top-level mdat boxes lie, adjacent ones joined.
    std::vector<std::pair<uint64_t, uint64_t>> media_data;

    // Whether [offset, offset + size) lies inside the file and one mdat.
    bool in_media_data(uint64_t offset, uint64_t size) const;
};

// Reads the box tree of the file behind `file`; what does not parse is left
// out (no moov: no tracks).
Mp4File read_mp4(ByteWindow& file);

}  // namespace mp4check
