/*
 * Turns each batch snapshot into stderr output through one progress writer. On a terminal, every
 * change redraws the whole block: the batch's share, the time left and the count of ended files,
 * then one fitted line for each file that is waiting for room or running at a stage. Into a pipe
 * nothing is redrawn, and a file's line is printed only when its step text differs from the last
 * one printed for it.
 */
#include "CliView.h"

#include <algorithm>
#include <cmath>

#include "files/Paths.h"
#include "job/StepTexts.h"

using TPhase = tovrane::TFileState::TPhase;

namespace {

// A file with a step to show: one waiting for room, or at a stage.
bool Shown(const tovrane::TFileState& state) {
    return state.Phase == TPhase::WaitingForRoom || (state.Phase == TPhase::Running && state.Stage);
}

}  // namespace

TCliView::TCliView(bool onTerminal) : progress_(onTerminal) {}

void TCliView::Finish() { progress_.Finish(); }

void TCliView::Changed(const tovrane::TBatchSnapshot& snapshot) {
    if (progress_.OnTerminal())
        DrawOnTerminal(snapshot);
    else
        PrintNewSteps(snapshot);
}

void TCliView::DrawOnTerminal(const tovrane::TBatchSnapshot& snapshot) {
    const size_t total = snapshot.Files.size();
    size_t ended = 0;
    std::vector<TLiveLine> lines;
    for (const tovrane::TBatchFile& file : snapshot.Files) {
        const tovrane::TFileState& state = file.State;
        if (state.Phase == TPhase::Ended) ++ended;
        if (!Shown(state)) continue;
        // The file's share is rounded down to a whole percent and held within 0 to 100: 0.379
        // gives 37, and a share slightly above 1 gives 100.
        lines.push_back({.Percent = std::clamp(static_cast<int>(std::floor(state.Share * 100.0)), 0, 100),
                         .Name = tovrane::FileNamePart(file.Path),
                         .Count = "(" + std::to_string(file.Id + 1) + "/" + std::to_string(total) + ")",
                         .Step = tovrane::StepText(state),
                         .BareStep = tovrane::BareStepText(state)});
    }
    progress_.Draw(snapshot.Fraction, snapshot.TimeLeft, tovrane::DoneCountText(ended, total), lines);
}

void TCliView::PrintNewSteps(const tovrane::TBatchSnapshot& snapshot) {
    const size_t total = snapshot.Files.size();
    for (const tovrane::TBatchFile& file : snapshot.Files) {
        if (!Shown(file.State)) continue;
        const std::string step = tovrane::StepText(file.State);
        // try_emplace stores the first step seen for a file and reports it as new, so that step
        // prints; later snapshots print only when the stored text changes.
        const auto [printed, first] = printed_.try_emplace(file.Id, step);
        if (!first && printed->second == step) continue;
        printed->second = step;
        progress_.Print(tovrane::ProgressText(file.Path, file.Id + 1, total) + " " + step);
    }
}

void TCliView::ConvertedElsewhere(const std::string& P) {
    progress_.Say("tovrane-cli: " + P + " is being converted by another run");
}
