#include "frame_rate.h"

#include <cstdint>

namespace outside {
namespace {

struct NtscRate {
    int64_t num, den;  // the decimal as written, reduced
    AVRational rate;
};

// 23.976 = 2997/125, 29.97 = 2997/100, 59.94 = 2997/50.
constexpr NtscRate NTSC_RATES[] = {
    {2997, 125, {24000, 1001}},
    {2997, 100, {30000, 1001}},
    {2997, 50, {60000, 1001}},
};

int64_t gcd(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace

std::optional<AVRational> parse_frame_rate(std::string_view text) {
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    if (whole.size() > 4 || fraction.size() > 9)
        return std::nullopt;

    int64_t num = 0;
    int64_t den = 1;
    for (char c : whole) {
        if (c < '0' || c > '9')
            return std::nullopt;
        num = num * 10 + (c - '0');
    }
    for (char c : fraction) {
        if (c < '0' || c > '9')
            return std::nullopt;
        num = num * 10 + (c - '0');
        den *= 10;
    }
    if (num == 0 || num > 1000 * den)
        return std::nullopt;
    const int64_t common = gcd(num, den);
    num /= common;
    den /= common;

    for (const NtscRate& ntsc : NTSC_RATES)
        if (ntsc.num == num && ntsc.den == den)
            return ntsc.rate;
    // A long fraction that does not reduce may not fit.
    if (num > INT32_MAX || den > INT32_MAX)
        return std::nullopt;
    return AVRational{static_cast<int>(num), static_cast<int>(den)};
}

}  // namespace outside
