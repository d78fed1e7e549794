#pragma once
// Raw MP3 streams cut into their frames, as the splitter writes them from a
// PMP file's MP3 frames.

#include <string>
#include <vector>

#include "media_frames.h"

namespace outside_test {

struct Mp3Frames {
    std::vector<std::string> frames;
    int rate = 0;           // Hz
    int frame_samples = 0;  // per channel
};

// The frames of PATH; fails the test unless the whole stream is frames of one rate.
Mp3Frames mp3_file_frames(const std::string& path);

}  // namespace outside_test
