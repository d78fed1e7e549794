#pragma once
// The progress lines of tovrane-cli on stderr, shared by the jobs of a run.

#include <mutex>
#include <string>
#include <vector>

#include "BatchProgress.h"

class TCliProgress {
public:
    // slots: how many files are converted at once; batch: how far the run has come.
    TCliProgress(bool onTerminal, int slots, const tovrane::TBatchProgress& batch);

    // The line of one slot: on a terminal updated in place, one line per slot,
    // after the batch's percentage and cut to the terminal's width; otherwise a
    // line of its own.
    void Show(int slot, const std::string& line);
    // On a terminal, the lines again once the batch's percentage has moved on.
    void Refresh();
    // A message on a line of its own, below the lines updated in place.
    void Say(const std::string& message);
    // Ends the lines updated in place.
    void Finish();

private:
    void DrawLocked(int slot);
    // Every line again when the percentage has moved on; false when it has not.
    bool DrawAllIfMovedLocked();
    void FinishLocked();

    std::mutex mutex_;
    const bool onTerminal_;
    const int slots_;
    const tovrane::TBatchProgress& batch_;
    std::vector<std::string> lines_;  // the text of each slot
    int shownPercent_ = -1;
    bool linesOpen_ = false;
};
