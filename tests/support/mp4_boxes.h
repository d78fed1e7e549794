#pragma once
// A small reader of the MP4 boxes the tests look at: the order of the
// top-level boxes and, for each track, its header, language and, for AAC,
// the channels of its sample entry and AudioSpecificConfig.

#include <cstdint>
#include <string>
#include <vector>

namespace testmp4 {

struct TrackBoxes {
    std::string handler;         // hdlr handler_type: "vide", "soun", ...
    uint32_t tkhd_flags = 0;     // 1 enabled, 2 in movie, 4 in preview
    int alternate_group = 0;
    std::string language;        // mdhd, ISO 639-2/T: "und", "eng", ...
    int sample_entry_channels = -1;  // mp4a channelcount; -1 if no mp4a
    int config_channels = -1;        // channel configuration of the esds AudioSpecificConfig; -1 if none
};

struct Mp4Boxes {
    std::vector<std::string> top_level;  // "ftyp", "moov", "mdat", ...
    std::vector<TrackBoxes> tracks;      // in file order
};

// Reads PATH; fails the test when its boxes do not parse.
Mp4Boxes read_mp4_boxes(const std::string& path);

}  // namespace testmp4
