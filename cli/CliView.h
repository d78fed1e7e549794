#pragma once
// What tovrane-cli shows of a running batch: a progress line for each running
// file, on stderr, drawn from the batch's snapshots.

#include <map>
#include <optional>
#include <vector>

#include "batch/Batch.h"
#include "Progress.h"

class TCliView : public tovrane::TBatchObserver {
public:
    explicit TCliView(bool onTerminal);
    // slots: the files converted at once; before the first file joins.
    void Start(int slots);
    // Ends the lines updated in place.
    void Finish();

    void Changed(const tovrane::TBatchSnapshot& snapshot) override;
    void ConvertedElsewhere(const std::string& P) override;

private:
    // The line of a file that has begun, and the step text it shows there.
    struct TShown {
        int Slot = 0;
        std::string Step;
    };
    // A free line for a file that begins.
    int TakeSlot();

    const bool onTerminal_;
    std::optional<TCliProgress> progress_;
    std::map<tovrane::TFileId, TShown> shown_;
    std::vector<bool> slotTaken_;
};
