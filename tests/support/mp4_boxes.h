#pragma once
// A small reader of the MP4 boxes the tests look at: the order of the
// top-level boxes and, for each track, its header, language, time scale,
// sample table and, for audio, its sample entry and esds.

#include <cstdint>
#include <string>
#include <vector>

namespace testmp4 {

// One entry of an edit list (elst): the movie time it lasts and where in the media it starts.
struct EditEntry {
    uint64_t duration = 0;  // movie time scale
    int64_t media_time = 0;  // media time scale; -1 for an empty edit
    uint32_t rate = 0;       // 16.16
    bool operator==(const EditEntry&) const = default;
};

struct TrackBoxes {
    std::string handler;         // hdlr handler_type: "vide", "soun", ...
    uint32_t tkhd_flags = 0;     // 1 enabled, 2 in movie, 4 in preview
    int alternate_group = 0;
    std::string language;        // mdhd, ISO 639-2/T: "und", "eng", ...
    uint32_t timescale = 0;          // mdhd
    int sample_entry_channels = -1;  // mp4a channelcount; -1 if no mp4a
    int sample_entry_rate = -1;      // mp4a samplerate, Hz
    int object_type = -1;            // esds objectTypeIndication; -1 if no esds
    int config_channels = -1;        // channel configuration of the esds AudioSpecificConfig; -1 if none
    // Each sample's duration (stts), size (stsz) and file position (stsc with stco or co64).
    std::vector<uint32_t> sample_durations;
    std::vector<uint32_t> sample_sizes;
    std::vector<uint64_t> sample_positions;
    std::vector<EditEntry> edit_list;  // none without edts
};

struct Mp4Boxes {
    std::vector<std::string> top_level;  // "ftyp", "moov", "mdat", ...
    std::vector<TrackBoxes> tracks;      // in file order
};

// Reads PATH; fails the test when its boxes do not parse.
Mp4Boxes read_mp4_boxes(const std::string& path);

// The bytes of each of TRACK's samples in PATH.
std::vector<std::string> track_samples(const std::string& path, const TrackBoxes& track);

}  // namespace testmp4
