#pragma once
// The progress lines of tovrane-cli on stderr, shared by the jobs of a run.

#include <mutex>
#include <string>

class TCliProgress {
public:
    // slots: how many files are converted at once.
    TCliProgress(bool onTerminal, int slots);

    // The line of one slot: on a terminal updated in place, one line per slot;
    // otherwise a line of its own.
    void Show(int slot, const std::string& line);
    // A message on a line of its own, below the lines updated in place.
    void Say(const std::string& message);
    // Ends the lines updated in place.
    void Finish();

private:
    void FinishLocked();

    std::mutex mutex_;
    const bool onTerminal_;
    const int slots_;
    bool linesOpen_ = false;
};
