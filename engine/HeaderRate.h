#pragma once
// The video frame rate a PMP header declares, as the multiplexer takes it.

#include <cstdint>
#include <optional>
#include <string>

namespace tovrane {

// The frame rate text that stands for "read it from each file's header".
inline constexpr const char* AUTO_FRAME_RATE = "auto";
// The rate used when a header declares none that can be used.
inline constexpr const char* DEFAULT_FRAME_RATE = "23.976";

// The rates the multiplexer takes: at most 1000 frames a second, and a
// fraction's terms of 32-bit signed integers.
inline constexpr uint64_t HIGHEST_FRAME_RATE = 1000;
inline constexpr uint64_t HIGHEST_RATE_TERM = INT32_MAX;

// Frames a second of the header words at offsets 24 and 28 (32-bit
// little-endian: a frame lasts word24 / word28 seconds), as Num / Den;
// nullopt when a word is 0 or the rate is above HIGHEST_FRAME_RATE.
struct TRateFraction {
    uint64_t Num, Den;
};
std::optional<TRateFraction> HeaderRateFraction(const unsigned char* header);

// The rate of the header words at offsets 24 and 28 (32-bit little-endian:
// a frame lasts word24 / word28 seconds): "23.976", "29.970" or "59.940" for
// the NTSC rates 24000/1001, 30000/1001 and 60000/1001, otherwise the reduced
// fraction "N/D". DEFAULT_FRAME_RATE when a word is 0, the rate is above
// HIGHEST_FRAME_RATE, or a term of the reduced fraction is above HIGHEST_RATE_TERM.
std::string HeaderFrameRate(unsigned char const (&header)[32]);

// The same for the file P, opened without blocking and read only when it is a
// regular file of at least 32 bytes.
std::string FileFrameRate(const std::string& P);

}  // namespace tovrane
