/*
 * A state machine for the paths that come in. Each event updates state_ and returns what the
 * window is to do, in order. Take moves the waiting paths into taken_ and opens the folder
 * question; Answered then leads to the replace question, and after it to a start, a join or a
 * drop. Events that come while a join's questions are open are kept in filesEnded_, stopped_ and
 * batchOver_. They are acted on once the replace question is answered.
 */
#include "Intake.h"

#include <iterator>
#include <utility>

using TState = TIntake::TState;
using TAsk = TIntake::TAsk;

std::vector<TAsk> TIntake::Take(bool join)
{
    // Paths that come while the questions are open collect in pending_ for the next Take.
    taken_ = std::exchange(pending_, {});
    waiting_ = false;
    joining_ = join;
    // These flags describe only the questions now opened, so each Take clears them.
    filesEnded_ = stopped_ = batchOver_ = false;
    state_ = TState::AskingFolder;
    return {TAsk::FolderQuestion};
}

std::vector<TAsk> TIntake::PathsCame(std::vector<std::string> paths)
{
    pending_.insert(pending_.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    // Set even for an empty drop: in Idle it starts a batch, and in Reporting the report's close
    // takes it.
    waiting_ = true;
    if (state_ == TState::Idle)
        return Take(false);
    // A drop of none joins nothing.
    if (state_ == TState::Running && !pending_.empty())
        return Take(true);
    return {};
}

std::vector<TAsk> TIntake::AfterJoin(std::vector<TAsk> asks)
{
    state_ = TState::Running;
    // Paths that came during the join's questions become the next join; a filesEnded_ kept
    // meanwhile is then dropped.
    if (waiting_ && !pending_.empty()) {
        asks.push_back(Take(true).front());
    } else if (filesEnded_) {
        state_ = TState::Stopping;
        asks.push_back(TAsk::CloseBatch);
    }
    filesEnded_ = false;
    return asks;
}

std::vector<TAsk> TIntake::Answered(bool go)
{
    if (state_ == TState::AskingFolder) {
        state_ = TState::AskingReplace;
        return {TAsk::ReplaceQuestion};
    }
    if (state_ != TState::AskingReplace)
        return {};
    if (!joining_) {
        if (!go) {
            state_ = TState::Idle;
            // Take sets state_ back to AskingFolder, replacing the Idle just set.
            return waiting_ ? std::vector<TAsk>{TAsk::DropPlan, Take(false).front()} : std::vector<TAsk>{TAsk::DropPlan};
        }
        state_ = TState::Running;
        if (waiting_ && !pending_.empty())
            return {TAsk::StartBatch, Take(true).front()};
        return {TAsk::StartBatch};
    }
    if (batchOver_ || stopped_) {
        // The batch takes no more: the paths start the next one.
        pending_.insert(pending_.begin(), taken_.begin(), taken_.end());
        waiting_ = true;
        // Reporting if the worker has finished, so the report follows; Stopping if only a cancel
        // came, so a later BatchEnded brings the report.
        state_ = batchOver_ ? TState::Reporting : TState::Stopping;
        return batchOver_ ? std::vector<TAsk>{TAsk::DropPlan, TAsk::Report} : std::vector<TAsk>{TAsk::DropPlan};
    }
    if (go) {
        // The files that join have not ended.
        filesEnded_ = false;
        return AfterJoin({TAsk::JoinBatch});
    }
    return AfterJoin({TAsk::DropPlan});
}

std::vector<TAsk> TIntake::FilesEnded()
{
    if (state_ == TState::Running) {
        state_ = TState::Stopping;
        return {TAsk::CloseBatch};
    }
    if ((state_ == TState::AskingFolder || state_ == TState::AskingReplace) && joining_)
        filesEnded_ = true;
    return {};
}

std::vector<TAsk> TIntake::StopAsked()
{
    if (state_ == TState::Running)
        state_ = TState::Stopping;
    else if ((state_ == TState::AskingFolder || state_ == TState::AskingReplace) && joining_)
        stopped_ = true;
    return {};
}

std::vector<TAsk> TIntake::BatchEnded()
{
    // Running is included: a worker that fails to start ends the batch straight after StartBatch.
    if (state_ == TState::Running || state_ == TState::Stopping) {
        state_ = TState::Reporting;
        return {TAsk::Report};
    }
    if ((state_ == TState::AskingFolder || state_ == TState::AskingReplace) && joining_)
        batchOver_ = true;
    return {};
}

std::vector<TAsk> TIntake::ReportClosed()
{
    if (state_ != TState::Reporting)
        return {};
    // Paths that waited through the report start a new batch.
    if (waiting_)
        return Take(false);
    state_ = TState::Idle;
    return {};
}
