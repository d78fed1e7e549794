#pragma once
// What tovrane-cli shows of a running batch: a progress line for each running
// file, on stderr.

#include <map>
#include <vector>

#include "Batch.h"
#include "Progress.h"

class TCliView : public tovrane::TBatchObserver {
public:
    // slots: the files converted at once.
    TCliView(bool onTerminal, int slots);
    // Ends the lines updated in place.
    void Finish();

    void StepShown(const tovrane::TFileStep& step) override;
    void FileEnded(size_t index, const tovrane::TFileOutcome& outcome) override;
    void ProgressChanged(double fraction, const std::string& timeLeft) override;
    void ConvertedElsewhere(const std::string& P) override;

private:
    TCliProgress progress_;
    // The line of each running file; a file takes the first free one.
    std::map<size_t, int> slotOf_;
    std::vector<bool> slotTaken_;
};
