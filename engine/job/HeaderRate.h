#pragma once
// The video frame rate a PMP header declares, as the multiplexer takes it.

#include <cstdint>
#include <string>

#include "files/SourceFile.h"

namespace tovrane {

// The frame rate text that stands for "read it from each file's header".
inline constexpr const char* AUTO_FRAME_RATE = "auto";

// The rates the multiplexer takes: at most 1000 frames a second, and a
// fraction's terms of 32-bit signed integers.
inline constexpr uint64_t HIGHEST_FRAME_RATE = 1000;
inline constexpr uint64_t HIGHEST_RATE_TERM = INT32_MAX;

// Frames a second, Num / Den.
struct TRateFraction {
    uint64_t Num, Den;
};

// The rate used when a header declares none that can be used: 23.976.
inline constexpr TRateFraction DEFAULT_FRAME_RATE{24000, 1001};

// The rate of a header (a frame lasts frame_duration / frame_scale seconds),
// reduced; DEFAULT_FRAME_RATE when the split does not take the header, a word
// is 0, the rate is above HIGHEST_FRAME_RATE, or a term of the reduced
// fraction is above HIGHEST_RATE_TERM.
TRateFraction HeaderRate(const TPmpHeader& header);

// The rate of a header as the multiplexer's text: "23.976", "29.970" or
// "59.940" for the NTSC rates 24000/1001, 30000/1001 and 60000/1001,
// otherwise the fraction "N/D".
std::string HeaderFrameRate(const TPmpHeader& header);

// The same for the file P, opened without blocking and read only when it is a
// regular file.
std::string FileFrameRate(const std::string& P);

}  // namespace tovrane
