#pragma once
// A Layer III frame of silence for a track: the track's first header, with
// its padding and so its length, then side information of zeros
// (main_data_begin 0, no scale factors, no Huffman data) and no main data.
// A decoder reads every granule as empty; what it gives is the overlap of
// the frame before, then zeros.

#include <cstdint>
#include <vector>

#include "mp3_header.h"

namespace outside {

std::vector<uint8_t> silent_mp3_frame(const Mp3Header& first);

}  // namespace outside
