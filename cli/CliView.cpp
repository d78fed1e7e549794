#include "CliView.h"

#include <algorithm>
#include <cmath>

#include "files/Paths.h"
#include "job/StepTexts.h"

using TPhase = tovrane::TFileState::TPhase;
using tovrane::TStep;

namespace {

// A file with a step to show: one that has begun and not ended.
bool Shown(const tovrane::TFileState& state) {
    return state.Phase != TPhase::Waiting && state.Phase != TPhase::Ended && state.Step != TStep::Begin;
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
        lines.push_back({.Percent = std::clamp(static_cast<int>(std::floor(state.Share * 100.0)), 0, 100),
                         .Name = tovrane::FileNamePart(file.Path),
                         .Count = "(" + std::to_string(file.Id + 1) + "/" + std::to_string(total) + ")",
                         .Step = tovrane::StepText(state.Step),
                         .BareStep = tovrane::BareStepText(state.Step)});
    }
    progress_.Draw(snapshot.Fraction, snapshot.TimeLeft, tovrane::DoneCountText(ended, total), lines);
}

void TCliView::PrintNewSteps(const tovrane::TBatchSnapshot& snapshot) {
    const size_t total = snapshot.Files.size();
    for (const tovrane::TBatchFile& file : snapshot.Files) {
        if (!Shown(file.State)) continue;
        const auto [printed, first] = printed_.try_emplace(file.Id, file.State.Step);
        if (!first && printed->second == file.State.Step) continue;
        printed->second = file.State.Step;
        progress_.Print(tovrane::ProgressText(file.Path, file.Id + 1, total) + " " + tovrane::StepText(file.State.Step));
    }
}

void TCliView::ConvertedElsewhere(const std::string& P) {
    progress_.Say("tovrane-cli: " + P + " is being converted by another run");
}
