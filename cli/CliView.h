#pragma once
// What tovrane-cli shows of a running batch on stderr, drawn from the
// batch's snapshots: on a terminal the batch's line and a line for each
// running file, in file order, updated in place; otherwise a line for each
// step a file begins.

#include <map>

#include "batch/Batch.h"
#include "Progress.h"

class TCliView : public tovrane::TBatchObserver {
public:
    explicit TCliView(bool onTerminal);
    // Clears the lines updated in place.
    void Finish();

    void Changed(const tovrane::TBatchSnapshot& snapshot) override;
    void ConvertedElsewhere(const std::string& P) override;

private:
    void DrawOnTerminal(const tovrane::TBatchSnapshot& snapshot);
    void PrintNewSteps(const tovrane::TBatchSnapshot& snapshot);

    TCliProgress progress_;
    // Into a pipe: the step last printed for each file that has begun one.
    std::map<tovrane::TFileId, std::string> printed_;
};
