#include "Progress.h"

#include <cstdio>

TCliProgress::TCliProgress(bool onTerminal, int slots) : onTerminal_(onTerminal), slots_(slots) {}

void TCliProgress::Show(int slot, const std::string& line) {
    const std::lock_guard lock(mutex_);
    if (!onTerminal_) {
        std::fprintf(stderr, "%s\n", line.c_str());
    } else if (slots_ == 1) {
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
}
