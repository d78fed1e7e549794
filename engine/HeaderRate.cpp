#include "HeaderRate.h"

#include "Choices.h"
#include "pmp.h"

#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrane {
namespace {

using namespace quorvil;

constexpr uint64_t HIGHEST_RATE = 1000;

// Reads exactly size bytes from the start of the file; false on a short read or an error.
bool ReadStart(int fd, unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, buffer + done, size - done, static_cast<off_t>(done));
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

std::string HeaderFrameRate(unsigned char const (&header)[32]) {
    uint64_t num = pmp::rd32(header + pmp::OFF_FRAME_SCALE);
    uint64_t den = pmp::rd32(header + pmp::OFF_FRAME_DURATION);
    if (num == 0 || den == 0 || num > HIGHEST_RATE * den) return DEFAULT_FRAME_RATE;
    const uint64_t common = std::gcd(num, den);
    num /= common;
    den /= common;
    for (const auto& ntsc : NTSC_RATES)
        if (ntsc.Num == num && ntsc.Den == den) return ntsc.Text;
    // The multiplexer takes fractions of 32-bit signed terms.
    if (num > INT32_MAX || den > INT32_MAX) return DEFAULT_FRAME_RATE;
    return std::to_string(num) + "/" + std::to_string(den);
}

std::string FileFrameRate(const std::string& P) {
    // Non-blocking, so a FIFO or a device under that name cannot hang the batch.
    const int fd = open(P.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return DEFAULT_FRAME_RATE;
    unsigned char header[32];
    struct stat info;
    const bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadStart(fd, header, sizeof header);
    close(fd);
    return read ? HeaderFrameRate(header) : DEFAULT_FRAME_RATE;
}

}  // namespace tovrane
