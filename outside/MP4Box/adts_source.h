#pragma once
// An ADTS AAC stream as a new audio track: one sample per frame, without its
// header, and the AudioSpecificConfig built from the first header.

#include <cstdint>
#include <string>
#include <vector>

#include "mp4_output.h"
#include "track_source.h"

namespace outside {

struct AdtsHeader {
    int object_type = 0;      // MPEG-4 audio object type (profile + 1)
    int rate_index = 0;
    int channel_config = 0;
    size_t header_size = 0;   // 7, or 9 with a CRC
    size_t frame_size = 0;    // header included
};

// The ADTS header at DATA, or false when DATA does not start with a valid
// one of a single raw data block.
bool read_adts_header(const uint8_t* data, size_t size, AdtsHeader& header);

class AdtsSource : public TrackSource {
public:
    AdtsSource(const std::string& path, Mp4Output& output);
    bool next(AVPacket* packet) override;

private:
    std::string path_;
    std::vector<uint8_t> stream_;
    size_t position_ = 0;
    AdtsHeader first_;
    int stream_index_ = 0;
    AVRational sample_time_;
    int64_t frames_ = 0;
};

}  // namespace outside
