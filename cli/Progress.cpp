#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Columns.h"

namespace {

// Columns a line may take: one less than the terminal has, as some terminals
// wrap as soon as the last column is written.
int LineColumns() {
    winsize size{};
    const int columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    return columns > 1 ? columns - 1 : 1;
}

}  // namespace

TCliProgress::TCliProgress(bool onTerminal, int slots)
    : onTerminal_(onTerminal), slots_(std::max(slots, 1)), lines_(slots_) {}

void TCliProgress::Show(int slot, const std::string& line) {
    const std::lock_guard lock(mutex_);
    if (!onTerminal_) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    lines_[slot] = line;
    DrawLocked(slot);
}

void TCliProgress::Refresh(double fraction, const std::string& timeLeft) {
    const std::lock_guard lock(mutex_);
    // Rounded down, with a small allowance so that sums of thirds reach 100 %.
    const int permille = std::clamp(static_cast<int>(std::floor(fraction * 1000.0 + 1e-6)), 0, 1000);
    if (permille == permille_ && timeLeft == timeLeft_) return;
    permille_ = std::max(permille, permille_);
    timeLeft_ = timeLeft;
    if (!onTerminal_ || !linesOpen_) return;
    for (int slot = 0; slot < slots_; ++slot) {
        if (!lines_[slot].empty()) DrawLocked(slot);
    }
}

std::string TCliProgress::PrefixLocked() const {
    char percent[16];
    std::snprintf(percent, sizeof percent, "[%3d.%d%%", permille_ / 10, permille_ % 10);
    std::string prefix = percent;
    if (!timeLeft_.empty()) prefix += " " + timeLeft_;
    return prefix + "] ";
}

void TCliProgress::DrawLocked(int slot) {
    const std::string line = CutToColumns(PrefixLocked() + lines_[slot], LineColumns());
    if (slots_ == 1) {
        // Back to the line start, the texts, then clear what is left of the old line.
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        linesOpen_ = true;
    } else {
        // One line per slot; the cursor rests at the start of the last one.
        if (!linesOpen_) {
            std::fputs("\r", stderr);
            for (int i = 1; i < slots_; ++i) std::fputs("\033[K\n", stderr);
            linesOpen_ = true;
        }
        const int up = slots_ - 1 - slot;
        if (up > 0) std::fprintf(stderr, "\033[%dA", up);
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        if (up > 0) std::fprintf(stderr, "\033[%dB", up);
        std::fputs("\r", stderr);
    }
    std::fflush(stderr);
}

void TCliProgress::Say(const std::string& message) {
    const std::lock_guard lock(mutex_);
    FinishLocked();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}

void TCliProgress::Finish() {
    const std::lock_guard lock(mutex_);
    FinishLocked();
}

void TCliProgress::FinishLocked() {
    if (!linesOpen_) return;
    // Past the last line; the next Show opens new ones below.
    std::fputs("\n", stderr);
    std::fflush(stderr);
    linesOpen_ = false;
    for (std::string& line : lines_) line.clear();
}
