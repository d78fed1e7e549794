#include "CliView.h"

#include <algorithm>

#include "job/StepTexts.h"

using TPhase = tovrane::TFileState::TPhase;

TCliView::TCliView(bool onTerminal) : onTerminal_(onTerminal) {}

void TCliView::Start(int slots) {
    progress_.emplace(onTerminal_, slots);
    slotTaken_.assign(std::max(slots, 1), false);
}

void TCliView::Finish() {
    if (progress_) progress_->Finish();
}

int TCliView::TakeSlot() {
    const auto free = std::find(slotTaken_.begin(), slotTaken_.end(), false);
    // More files than lines cannot run at once; the last line serves if they do.
    const int slot =
        free == slotTaken_.end() ? static_cast<int>(slotTaken_.size()) - 1 : static_cast<int>(free - slotTaken_.begin());
    slotTaken_[slot] = true;
    return slot;
}

void TCliView::Changed(const tovrane::TBatchSnapshot& snapshot) {
    if (!progress_) return;
    const size_t total = snapshot.Files.size();
    for (const tovrane::TBatchFile& file : snapshot.Files) {
        const tovrane::TFileState& state = file.State;
        auto found = shown_.find(file.Id);
        if (state.Phase == TPhase::Ended) {
            if (found == shown_.end()) continue;
            slotTaken_[found->second.Slot] = false;
            shown_.erase(found);
            continue;
        }
        if (state.Phase == TPhase::Waiting) continue;
        const std::string step = tovrane::StepText(state);
        if (found == shown_.end())
            found = shown_.emplace(file.Id, TShown{TakeSlot(), step}).first;
        else if (found->second.Step == step)
            continue;
        found->second.Step = step;
        progress_->Show(found->second.Slot, tovrane::ProgressText(file.Path, file.Id + 1, total) + " " + step);
    }
    progress_->Refresh(snapshot.Fraction, snapshot.TimeLeft);
}

void TCliView::ConvertedElsewhere(const std::string& P) {
    if (progress_) progress_->Say("tovrane-cli: " + P + " is being converted by another run");
}
