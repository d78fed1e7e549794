#pragma once
// The tracks of an MP4 file, copied unchanged.

#include <string>
#include <vector>

#include "mp4_output.h"
#include "track_source.h"

namespace outside {

class Mp4Source : public TrackSource {
public:
    Mp4Source(const std::string& path, Mp4Output& output);
    bool next(AVPacket* packet) override;
    int64_t count_samples() override;

private:
    std::string path_;
    InputContext input_;
    std::vector<int> output_index_;  // by input stream; -1 for one not copied
};

}  // namespace outside
