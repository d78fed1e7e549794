#include "CliView.h"

#include <algorithm>

TCliView::TCliView(bool onTerminal, int slots) : progress_(onTerminal, slots), slotTaken_(std::max(slots, 1)) {}

void TCliView::Finish() { progress_.Finish(); }

void TCliView::StepShown(const tovrane::TFileStep& step) {
    auto found = slotOf_.find(step.Index);
    if (found == slotOf_.end()) {
        const auto free = std::find(slotTaken_.begin(), slotTaken_.end(), false);
        // More files than lines cannot run at once; the last line serves if they do.
        const int slot = free == slotTaken_.end() ? static_cast<int>(slotTaken_.size()) - 1
                                                  : static_cast<int>(free - slotTaken_.begin());
        slotTaken_[slot] = true;
        found = slotOf_.emplace(step.Index, slot).first;
    }
    progress_.Show(found->second,
                   tovrane::ProgressText(step.Path, step.Index + 1, step.Total) + " " + tovrane::StepText(step.Step));
}

void TCliView::FileEnded(size_t index, const tovrane::TFileOutcome&) {
    const auto found = slotOf_.find(index);
    if (found == slotOf_.end()) return;
    slotTaken_[found->second] = false;
    slotOf_.erase(found);
}

void TCliView::ProgressChanged(double fraction, const std::string& timeLeft) { progress_.Refresh(fraction, timeLeft); }

void TCliView::ConvertedElsewhere(const std::string& P) {
    progress_.Say("tovrane-cli: " + P + " is being converted by another run");
}
