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

TCliProgress::TCliProgress(bool onTerminal) : onTerminal_(onTerminal) {}

void TCliProgress::Print(const std::string& line) {
    const std::lock_guard lock(mutex_);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void TCliProgress::Draw(double fraction, const std::string& timeLeft, const std::string& doneCount,
                        const std::vector<TLiveLine>& files) {
    const std::lock_guard lock(mutex_);
    if (!onTerminal_) return;
    // Rounded down, with a small allowance so that sums of thirds reach 100 %.
    const int permille = std::clamp(static_cast<int>(std::floor(fraction * 1000.0 + 1e-6)), 0, 1000);
    permille_ = std::max(permille, permille_);
    char percent[16];
    std::snprintf(percent, sizeof percent, "[%3d.%d%%", permille_ / 10, permille_ % 10);
    std::string batch = percent;
    if (!timeLeft.empty()) batch += " " + timeLeft;
    batch += "] " + doneCount;

    const int columns = LineColumns();
    std::vector<std::string> lines = {CutToColumns(batch, columns)};
    for (const TLiveLine& file : files) lines.push_back(FitLiveLine(file, columns));
    if (lines == lines_ && drawn_ > 0) return;
    lines_ = std::move(lines);
    DrawLocked();
}

void TCliProgress::DrawLocked() {
    // Up to the first line drawn, then each line over the old one, and what
    // is left of the old lines below cleared.
    if (drawn_ > 1) std::fprintf(stderr, "\033[%dA", drawn_ - 1);
    for (size_t i = 0; i < lines_.size(); ++i) std::fprintf(stderr, "%s\r%s\033[K", i ? "\n" : "", lines_[i].c_str());
    std::fputs("\033[J", stderr);
    std::fflush(stderr);
    drawn_ = static_cast<int>(lines_.size());
}

void TCliProgress::ClearLocked() {
    if (drawn_ == 0) return;
    if (drawn_ > 1) std::fprintf(stderr, "\033[%dA", drawn_ - 1);
    std::fputs("\r\033[J", stderr);
    std::fflush(stderr);
    drawn_ = 0;
}

void TCliProgress::Say(const std::string& message) {
    const std::lock_guard lock(mutex_);
    ClearLocked();
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    if (!lines_.empty()) DrawLocked();
}

void TCliProgress::Finish() {
    const std::lock_guard lock(mutex_);
    ClearLocked();
    lines_.clear();
}
