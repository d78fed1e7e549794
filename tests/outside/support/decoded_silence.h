#pragma once
// Whether FFmpeg's decoders hear silence in a frame made to stand in for damage.

#include <cstdint>
#include <vector>

#include "av_handles.h"

namespace outside_test {

// Feeds FRAME to DECODER (opened) three times, as a run of silent frames
// would come, and checks that each time it gives SAMPLES zeros in each of
// CHANNELS channels of planar float.
void expect_three_silent_frames(AVCodecContext* decoder, const std::vector<uint8_t>& frame, int samples, int channels);

}  // namespace outside_test
