#pragma once
// The time a batch has left, at the pace it has kept lately.

#include <deque>
#include <optional>
#include <string>

namespace tovrane {

class TTimeLeft {
public:
    // How far the batch has come (0 to 1) this many seconds after it began;
    // a sample earlier than the last one is ignored. One thread at a time.
    void Add(double elapsed, double fraction);
    // Seconds left at the rate of the last 30 s; none until the batch has run
    // 5 s and is 2 % done, nor while it has not moved over that time.
    std::optional<double> SecondsLeft() const;

private:
    struct TSample {
        double Elapsed;
        double Fraction;
    };
    // The last 30 s, from the latest sample at or before their start; the
    // batch's beginning until then.
    std::deque<TSample> samples_{{0, 0}};
};

// "About 5 minutes left", in the installed language.
std::string TimeLeftText(double seconds);

}  // namespace tovrane
