#include "HeaderRate.h"

#include <climits>
#include <cstdint>
#include <numeric>
#include <unistd.h>

#include "SourceFile.h"

namespace tovrane {
namespace {

constexpr size_t DURATION_OFFSET = 24;  // frame duration: this word / the next, in seconds
constexpr size_t SCALE_OFFSET = 28;
constexpr uint64_t HIGHEST_RATE = 1000;

const struct {
    uint64_t num, den;
    const char* text;
} NTSC_RATES[] = {{24000, 1001, "23.976"}, {30000, 1001, "29.970"}, {60000, 1001, "59.940"}};

uint32_t Word(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

std::string HeaderFrameRate(unsigned char const (&header)[32]) {
    uint64_t num = Word(header + SCALE_OFFSET);
    uint64_t den = Word(header + DURATION_OFFSET);
    if (num == 0 || den == 0 || num > HIGHEST_RATE * den) return DEFAULT_FRAME_RATE;
    const uint64_t common = std::gcd(num, den);
    num /= common;
    den /= common;
    for (const auto& ntsc : NTSC_RATES)
        if (ntsc.num == num && ntsc.den == den) return ntsc.text;
    // The multiplexer takes fractions of 32-bit signed terms.
    if (num > INT32_MAX || den > INT32_MAX) return DEFAULT_FRAME_RATE;
    return std::to_string(num) + "/" + std::to_string(den);
}

std::string FileFrameRate(const std::string& P) {
    uint64_t size = 0;
    const int fd = OpenSourceFile(P, size);
    if (fd < 0) return DEFAULT_FRAME_RATE;
    unsigned char header[32];
    const bool read = ReadAt(fd, 0, header, sizeof header);
    close(fd);
    return read ? HeaderFrameRate(header) : DEFAULT_FRAME_RATE;
}

}  // namespace tovrane
