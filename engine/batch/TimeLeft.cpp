/*
 * Estimates a batch's time left from recent progress samples and words it in the installed
 * language. Add keeps a window reaching back 30 s; SecondsLeft extrapolates the rate between its
 * first and last samples.
 */
#include "batch/TimeLeft.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "texts/Translate.h"

namespace tovrane {
namespace {

const char* const CONTEXT = "TimeLeft";

constexpr double WINDOW_SECONDS = 30;
constexpr double LEAST_ELAPSED = 5;
constexpr double LEAST_FRACTION = 0.02;
// Longer than any batch; keeps the rounding within a long's range.
constexpr double MOST_SECONDS = 1e7;

}  // namespace

void TTimeLeft::Add(double elapsed, double fraction) {
    // The deque starts with a sample, so back() is never empty.
    if (elapsed < samples_.back().Elapsed) return;
    // After the push, leading samples drop while the second is 30 s or more old, leaving one at or
    // before the window start and always at least two.
    samples_.push_back({elapsed, fraction});
    while (samples_.size() > 2 && samples_[1].Elapsed <= elapsed - WINDOW_SECONDS) samples_.pop_front();
}

std::optional<double> TTimeLeft::SecondsLeft() const {
    const TSample& first = samples_.front();
    const TSample& last = samples_.back();
    if (last.Elapsed < LEAST_ELAPSED || last.Fraction < LEAST_FRACTION) return std::nullopt;
    const double seconds = last.Elapsed - first.Elapsed;
    const double gained = last.Fraction - first.Fraction;
    if (seconds <= 0 || gained <= 0) return std::nullopt;
    // Example: first at 10 s and 0.1, last at 40 s and 0.4: 0.3 in 30 s, so 0.6 left takes 60 s.
    return std::max(1.0 - last.Fraction, 0.0) * seconds / gained;
}

std::string TimeLeftText(double seconds) {
    // Also what a figure that is no number says.
    if (!(seconds >= 60)) return Translated(CONTEXT, QT_TRANSLATE_NOOP("TimeLeft", "剩余不到 1 分钟"));
    // Capped at 1e7 s so rounding stays in range, and at least one minute.
    const long minutes = std::max(1L, std::lround(std::min(seconds, MOST_SECONDS) / 60));
    // Up to an hour uses the plural form; beyond it, hours and leftover minutes, e.g. 5400 s gives
    // 90 minutes, shown as 1 and 30.
    if (minutes <= 60)
        return Translated(CONTEXT, QT_TRANSLATE_N_NOOP("TimeLeft", "剩余约 %n 分钟"), static_cast<int>(minutes));
    return Filled(Translated(CONTEXT, QT_TRANSLATE_NOOP("TimeLeft", "剩余约 %1 小时 %2 分钟")),
                  {std::to_string(minutes / 60), std::to_string(minutes % 60)});
}

}  // namespace tovrane
