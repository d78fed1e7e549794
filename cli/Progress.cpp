#include "Progress.h"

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

// "[ 42%] "
std::string PercentPrefix(int percent) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "[%3d%%] ", percent);
    return prefix;
}

}  // namespace

TCliProgress::TCliProgress(bool onTerminal, int slots, const tovrane::TBatchProgress& batch)
    : onTerminal_(onTerminal), slots_(slots), batch_(batch), lines_(slots) {}

void TCliProgress::Show(int slot, const std::string& line) {
    const std::lock_guard lock(mutex_);
    if (!onTerminal_) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    lines_[slot] = line;
    if (!DrawAllIfMovedLocked()) DrawLocked(slot);
}

void TCliProgress::Refresh() {
    const std::lock_guard lock(mutex_);
    if (onTerminal_ && linesOpen_) DrawAllIfMovedLocked();
}

bool TCliProgress::DrawAllIfMovedLocked() {
    const int percent = batch_.Percent();
    if (percent == shownPercent_) return false;
    shownPercent_ = percent;
    for (int slot = 0; slot < slots_; ++slot) {
        if (!lines_[slot].empty()) DrawLocked(slot);
    }
    return true;
}

void TCliProgress::DrawLocked(int slot) {
    const std::string line = CutToColumns(PercentPrefix(shownPercent_) + lines_[slot], LineColumns());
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
