#pragma once
// Where a long WAV is cut so that encoders can take its parts side by side.
//
// The cuts lie on packet boundaries. Each part's encoder starts a number of
// packets early (the pre-roll), so that by the first packet it keeps it has
// heard what one whole encode would have heard; it goes on a little past its
// last one, and the packets outside its part are dropped. Packets are counted
// as one whole encode numbers them: packet k starts at sample k * frame size
// less the priming.

#include <cstdint>
#include <optional>
#include <vector>

namespace outside {

struct Segment {
    int64_t feed_first = 0;           // the first sample its encoder gets
    std::optional<int64_t> feed_end;  // the sample after its last one; none: to the end
    int64_t keep_first = 0;           // the first packet kept
    std::optional<int64_t> keep_end;  // the packet after the last kept; none: to the end
};

// Packets of pre-roll (about 23 s at 44100 Hz): FFmpeg's encoder adapts its
// rate control over hundreds of frames, and after fewer its quality still
// strays from one whole encode's well past the seam.
inline constexpr int64_t PREROLL_PACKETS = 1024;
// The fewest packets a part after the first keeps: never less than its pre-roll.
inline constexpr int64_t SHORTEST_SEGMENT_PACKETS = 1024;

// The parts of SAMPLES samples (none: unknown) for at most THREADS
// encoders whose packets hold FRAME_SIZE samples, each but the first
// starting PREROLL packets early. The first part, which needs no pre-roll,
// keeps that many packets more than the others, so that every encoder has
// as much to do. One whole part when the length is not known, or too short
// for two shortest parts after the first's head start (3072 packets with
// the usual pre-roll: 71 s at 44100 Hz).
std::vector<Segment> plan_segments(std::optional<int64_t> samples, int threads, int frame_size,
                                   int64_t preroll = PREROLL_PACKETS);

}  // namespace outside
