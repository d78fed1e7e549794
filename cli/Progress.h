#pragma once
// The progress lines of tovrane-cli on stderr, shared by the jobs of a run.

#include <mutex>
#include <string>
#include <vector>

class TCliProgress {
public:
    // slots: how many files are converted at once.
    TCliProgress(bool onTerminal, int slots);

    // The line of one slot: on a terminal updated in place, one line per slot,
    // after the batch's percentage and cut to the terminal's width; otherwise a
    // line of its own.
    void Show(int slot, const std::string& line);
    // The batch has come this far (0 to 1), with the time left (empty: none
    // yet); on a terminal the lines are drawn again when what they show moved.
    void Refresh(double fraction, const std::string& timeLeft);
    // A message on a line of its own, below the lines updated in place.
    void Say(const std::string& message);
    // Ends the lines updated in place.
    void Finish();

private:
    void DrawLocked(int slot);
    void FinishLocked();
    // "[ 42.3%] ", with the time left after the percentage.
    std::string PrefixLocked() const;

    std::mutex mutex_;
    const bool onTerminal_;
    const int slots_;
    std::vector<std::string> lines_;  // the text of each slot
    int permille_ = 0;                // the batch in tenths of a percent
    std::string timeLeft_;
    bool linesOpen_ = false;
};
