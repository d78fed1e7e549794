/*
 * Parses -fps text into a reduced AVRational. A slash form is split into two whole numbers. A
 * decimal with k fraction digits becomes whole * 10^k + fraction over 10^k; it is then reduced
 * and, if it matches one of three short NTSC forms, replaced by the exact fraction.
 */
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

// Euclid's algorithm; both arguments are positive here.
int64_t gcd(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Digits only, at most 10 of them.
std::optional<int64_t> parse_whole(std::string_view text) {
    // Ten digits stay far below the int64 limit.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A positive rate up to 1000 frames a second, reduced, if it fits.
std::optional<AVRational> reduced_rate(int64_t num, int64_t den) {
    // Zero and rates above 1000 a second are refused.
    if (num == 0 || den == 0 || num > 1000 * den)
        return std::nullopt;
    const int64_t common = gcd(num, den);
    num /= common;
    den /= common;
    // AVRational holds int parts, so the reduced ones must fit.
    if (num > INT32_MAX || den > INT32_MAX)
        return std::nullopt;
    return AVRational{static_cast<int>(num), static_cast<int>(den)};
}

std::optional<AVRational> parse_fraction(std::string_view text, size_t slash) {
    const std::optional<int64_t> num = parse_whole(text.substr(0, slash));
    const std::optional<int64_t> den = parse_whole(text.substr(slash + 1));
    if (!num || !den)
        return std::nullopt;
    return reduced_rate(*num, *den);
}

}  // namespace

std::optional<AVRational> parse_frame_rate(std::string_view text) {
    if (const size_t slash = text.find('/'); slash != std::string_view::npos)
        return parse_fraction(text, slash);
    const size_t point = text.find('.');
    const std::string_view whole_text = text.substr(0, point);
    const std::string_view fraction_text =
        point == std::string_view::npos ? std::string_view("0") : text.substr(point + 1);
    // At most 4 whole digits and 9 fraction digits keep the numerator below 10^13.
    const std::optional<int64_t> whole = whole_text.size() <= 4 ? parse_whole(whole_text) : std::nullopt;
    const std::optional<int64_t> fraction = fraction_text.size() <= 9 ? parse_whole(fraction_text) : std::nullopt;
    if (!whole || !fraction)
        return std::nullopt;
    int64_t den = 1;
    for (size_t i = 0; i < fraction_text.size(); ++i)
        den *= 10;
    const std::optional<AVRational> rate = reduced_rate(*whole * den + *fraction, den);
    if (!rate)
        return std::nullopt;
    // Example: "29.970" gives 29970/1000, reduced to 2997/100, which matches and returns
    // 30000/1001.
    for (const NtscRate& ntsc : NTSC_RATES)
        if (ntsc.num == rate->num && ntsc.den == rate->den)
            return ntsc.rate;
    return rate;
}

}  // namespace outside
