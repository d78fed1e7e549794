/*
 * Turns the frame_scale and frame_duration words of a PMP header into a reduced rate fraction the
 * multiplexer takes, falling back to DEFAULT_FRAME_RATE, and then into the multiplexer's rate
 * text: an NTSC name or "N/D".
 */
#include "job/HeaderRate.h"

#include <numeric>

#include "Choices.h"

namespace tovrane {

TRateFraction HeaderRate(const TPmpHeader& header) {
    uint64_t num = header.frame_scale;
    uint64_t den = header.frame_duration;
    // Multiplying den keeps the limit exact without division: 30000/1001 passes, since 30000 is
    // not above 1001000.
    if (num == 0 || den == 0 || num > HIGHEST_FRAME_RATE * den) return DEFAULT_FRAME_RATE;
    const uint64_t common = std::gcd(num, den);
    num /= common;
    den /= common;
    if (num > HIGHEST_RATE_TERM || den > HIGHEST_RATE_TERM) return DEFAULT_FRAME_RATE;
    return {num, den};
}

std::string HeaderFrameRate(const TPmpHeader& header) {
    const TRateFraction rate = HeaderRate(header);
    for (const auto& ntsc : NTSC_RATES)
        if (ntsc.Num == rate.Num && ntsc.Den == rate.Den) return ntsc.Text;
    return std::to_string(rate.Num) + "/" + std::to_string(rate.Den);
}

std::string FileFrameRate(const std::string& P) {
    uint64_t size = 0;
    return HeaderFrameRate(ReadPmpHeader(P, size));
}

}  // namespace tovrane
