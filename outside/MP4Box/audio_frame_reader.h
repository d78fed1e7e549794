#pragma once
// The frames of a raw audio stream, read as a stream: each one either a
// frame of the track, which becomes a sample as it is, or a stretch that is
// not, which becomes silence of about its length.

#include <cstdint>
#include <span>

namespace outside {

struct AudioStep {
    enum Kind { Frame, Unusable, End } kind = End;
    std::span<const uint8_t> sample;  // Frame: the track's sample, valid until the next step
    int64_t frames = 0;               // Unusable: the silent frames it stands for, at least 1
    uint64_t bytes = 0;               // Unusable: the bytes of the stream it takes the place of
};

class AudioFrameReader {
public:
    virtual ~AudioFrameReader() = default;
    // The next frame, or stretch that is none. Throws ToolError on a read error.
    virtual AudioStep next() = 0;
};

}  // namespace outside
