/*
 * Works out a PMP file's frame rate as text the multiplexer takes, from two 32-bit header words
 * read as numerator and denominator. A valid fraction is reduced, matched against the NTSC rates,
 * and otherwise written as "N/D". Every unusable case falls back to DEFAULT_FRAME_RATE.
 */
#include "HeaderRate.h"

#include "Choices.h"
#include "pmp.h"

#include <cstdint>
#include <numeric>
#include <unistd.h>

#include "SourceFile.h"

namespace tovrane {

namespace pmp = quorvil::pmp;

std::optional<TRateFraction> HeaderRateFraction(const unsigned char* header) {
    const uint64_t num = pmp::rd32(header + pmp::OFF_FRAME_SCALE);
    const uint64_t den = pmp::rd32(header + pmp::OFF_FRAME_DURATION);
    // uint64_t keeps 1000 * den from overflowing; for example, 1001000/1000 is 1001 frames a
    // second and is refused.
    if (num == 0 || den == 0 || num > HIGHEST_FRAME_RATE * den) return std::nullopt;
    return TRateFraction{num, den};
}

std::string HeaderFrameRate(unsigned char const (&header)[32]) {
    const std::optional<TRateFraction> rate = HeaderRateFraction(header);
    if (!rate) return DEFAULT_FRAME_RATE;
    uint64_t num = rate->Num;
    uint64_t den = rate->Den;
    // For example, 48000/2002 reduces by 2 to 24000/1001 and becomes the matching NTSC text.
    const uint64_t common = std::gcd(num, den);
    num /= common;
    den /= common;
    for (const auto& ntsc : NTSC_RATES)
        if (ntsc.Num == num && ntsc.Den == den) return ntsc.Text;
    // A reduced term can still reach 2^32 - 1, above INT32_MAX.
    if (num > HIGHEST_RATE_TERM || den > HIGHEST_RATE_TERM) return DEFAULT_FRAME_RATE;
    return std::to_string(num) + "/" + std::to_string(den);
}

std::string FileFrameRate(const std::string& P) {
    uint64_t size = 0;
    const int fd = OpenSourceFile(P, size);
    if (fd < 0) return DEFAULT_FRAME_RATE;
    unsigned char header[32];
    // A failed or short read falls back to the default rate.
    const bool read = ReadAt(fd, 0, header, sizeof header);
    close(fd);
    return read ? HeaderFrameRate(header) : DEFAULT_FRAME_RATE;
}

}  // namespace tovrane
