// The intake alone: each state with each event, the state it leads to, and what it
// asks the window to do.

#include "Intake.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TState = TIntake::TState;
using TAsk = TIntake::TAsk;
using TAsks = std::vector<TAsk>;

// The one path that every PathsCame event brings; JoinPathsCame brings another, so the second test
// can tell the joining paths apart in Taken().
const std::vector<std::string> PATHS{"/v/a.pmp"};

// Each event returns only the asks of that one call, which the table compares with its expected
// asks. Go and Cancel both answer whichever question is open, with true or false.
const auto PathsCame = [](TIntake& intake) { return intake.PathsCame(PATHS); };
const auto Go = [](TIntake& intake) { return intake.Answered(true); };
const auto Cancel = [](TIntake& intake) { return intake.Answered(false); };
const auto FilesEnded = [](TIntake& intake) { return intake.FilesEnded(); };
const auto StopAsked = [](TIntake& intake) { return intake.StopAsked(); };
const auto BatchEnded = [](TIntake& intake) { return intake.BatchEnded(); };
const auto ReportClosed = [](TIntake& intake) { return intake.ReportClosed(); };
// Several events; the asks of the last one.
std::function<TAsks(TIntake&)> Then(std::vector<std::function<TAsks(TIntake&)>> events)
{
    // The events are captured by value, so the function outlives the list it was built from. Each
    // event overwrites asks, so only the last one's asks come back: from NewBatchAskingReplace,
    // Then({PathsCame, Go}) yields Go's {StartBatch, FolderQuestion}, and PathsCame's own asks are
    // dropped.
    return [events](TIntake& intake) {
        TAsks asks;
        for (const auto& event : events)
            asks = event(intake);
        return asks;
    };
}

// Brings "/v/b.pmp" while a batch already runs; the second test expects it first among the paths
// of the next batch.
const auto JoinPathsCame = [](TIntake& intake) { return intake.PathsCame({"/v/b.pmp"}); };

// An intake brought to a state by the events that lead there.
std::function<TIntake()> After(std::vector<std::function<TAsks(TIntake&)>> events)
{
    // A new intake for each call, so every transition starts from a copy of its own and no case
    // leaks state into the next.
    return [events] {
        TIntake intake;
        Then(events)(intake);
        return intake;
    };
}

// Each state is reached by replaying its events. Running is PathsCame (the folder question), Go
// (the replace question), then Go (StartBatch). JoinAsking adds JoinPathsCame while it runs.
// Reporting ends every file, then the worker.
const auto Idle = After({});
const auto NewBatchAsking = After({PathsCame});  // the folder question of a new batch
const auto NewBatchAskingReplace = After({PathsCame, Go});
const auto Running = After({PathsCame, Go, Go});
const auto JoinAsking = After({PathsCame, Go, Go, JoinPathsCame});  // the folder question of files that join
const auto JoinAskingReplace = After({PathsCame, Go, Go, JoinPathsCame, Go});
const auto Stopping = After({PathsCame, Go, Go, StopAsked});
const auto Reporting = After({PathsCame, Go, Go, FilesEnded, BatchEnded});

// One case: from builds the starting intake, events drive it, and the state and asks are what the
// last event should leave.
struct TTransition {
    const char* name;
    std::function<TIntake()> from;
    std::function<TAsks(TIntake&)> events;  // the last event's asks
    TState state;
    TAsks asks;
    // Checked only when the expected state is a question; rows that end elsewhere leave it false.
    bool joining = false;  // the open questions are for files that join
};

// Grouped by starting state. Rows whose events come from Then hold the asks of their last event
// only.
const TTransition TRANSITIONS[] = {
    // Idle
    {"idle, paths", Idle, PathsCame, TState::AskingFolder, {TAsk::FolderQuestion}},
    {"idle, a drop of none still asks for a batch", Idle, [](TIntake& i) { return i.PathsCame({}); },
     TState::AskingFolder, {TAsk::FolderQuestion}},
    {"idle, the report closed", Idle, ReportClosed, TState::Idle, {}},
    // The questions of a new batch
    {"folder answered", NewBatchAsking, Go, TState::AskingReplace, {TAsk::ReplaceQuestion}},
    {"folder chooser cancelled: the files fail in the batch", NewBatchAsking, Cancel, TState::AskingReplace,
     {TAsk::ReplaceQuestion}},
    {"paths during a question wait", NewBatchAsking, PathsCame, TState::AskingFolder, {}},
    {"replace answered", NewBatchAskingReplace, Go, TState::Running, {TAsk::StartBatch}},
    {"replace cancelled: nothing starts", NewBatchAskingReplace, Cancel, TState::Idle, {TAsk::DropPlan}},
    {"paths during the questions join once it runs", NewBatchAskingReplace, Then({PathsCame, Go}),
     TState::AskingFolder, {TAsk::StartBatch, TAsk::FolderQuestion}, true},
    {"paths during cancelled questions start the next batch", NewBatchAskingReplace, Then({PathsCame, Cancel}),
     TState::AskingFolder, {TAsk::DropPlan, TAsk::FolderQuestion}},
    // The batch runs
    {"paths during the run join it", Running, PathsCame, TState::AskingFolder, {TAsk::FolderQuestion}, true},
    {"a drop of none during the run", Running, [](TIntake& i) { return i.PathsCame({}); }, TState::Running, {}},
    {"every file ended: the batch closes", Running, FilesEnded, TState::Stopping, {TAsk::CloseBatch}},
    {"cancel", Running, StopAsked, TState::Stopping, {}},
    {"the worker ended", Running, BatchEnded, TState::Reporting, {TAsk::Report}},
    // The questions of files that join
    {"join: folder answered", JoinAsking, Go, TState::AskingReplace, {TAsk::ReplaceQuestion}, true},
    {"join: replace answered", JoinAskingReplace, Go, TState::Running, {TAsk::JoinBatch}, true},
    {"join: cancelled", JoinAskingReplace, Cancel, TState::Running, {TAsk::DropPlan}, true},
    {"join: more paths during the question", JoinAskingReplace, Then({PathsCame, Go}), TState::AskingFolder,
     {TAsk::JoinBatch, TAsk::FolderQuestion}, true},
    {"join: the last file ends while the question is open, and they join", JoinAskingReplace,
     Then({FilesEnded, Go}), TState::Running, {TAsk::JoinBatch}, true},
    {"join: the last file ends while the question is open, and it is cancelled", JoinAskingReplace,
     Then({FilesEnded, Cancel}), TState::Stopping, {TAsk::DropPlan, TAsk::CloseBatch}, true},
    {"join: the last file ends during the question", JoinAsking, FilesEnded, TState::AskingFolder, {}, true},
    {"join: stopped during the question: the paths wait", JoinAskingReplace, Then({StopAsked, Go}),
     TState::Stopping, {TAsk::DropPlan}, true},
    {"join: the batch ended during the question: report, then the paths", JoinAskingReplace,
     Then({StopAsked, BatchEnded, Go}), TState::Reporting, {TAsk::DropPlan, TAsk::Report}, true},
    {"join: ... and the report closed: the next batch", JoinAskingReplace,
     Then({StopAsked, BatchEnded, Go, ReportClosed}), TState::AskingFolder, {TAsk::FolderQuestion}},
    // Stopping
    {"paths while stopping wait", Stopping, PathsCame, TState::Stopping, {}},
    {"stopping, the worker ended", Stopping, BatchEnded, TState::Reporting, {TAsk::Report}},
    {"paths as the last file ends wait for the report", After({PathsCame, Go, Go, FilesEnded}), Then({PathsCame, BatchEnded}), TState::Reporting, {TAsk::Report}},
    // Reporting
    {"paths during the report wait", Reporting, PathsCame, TState::Reporting, {}},
    {"the report closed", Reporting, ReportClosed, TState::Idle, {}},
    {"the report closed: waiting paths start the next batch", Reporting, Then({PathsCame, ReportClosed}),
     TState::AskingFolder, {TAsk::FolderQuestion}},
    {"answers without a question", Reporting, Go, TState::Reporting, {}},
};

TEST(IntakeTest, Transitions)
{
    // t.name goes into every failure message, so a failing row can be found among the rest.
    for (const TTransition& t : TRANSITIONS) {
        TIntake intake = t.from();
        const TAsks asks = t.events(intake);
        EXPECT_EQ(intake.State(), t.state) << t.name;
        EXPECT_EQ(asks, t.asks) << t.name;
        // Joining is compared only in the two question states, where it tells a join of the
        // running batch from a new batch.
        if (t.state == TState::AskingFolder || t.state == TState::AskingReplace)
            EXPECT_EQ(intake.Joining(), t.joining) << t.name;
    }
}

// The questions are about the paths that came, in order, with those that waited first.
TEST(IntakeTest, QuestionsTakeTheWaitingPathsInOrder)
{
    // While the report is open, arriving paths wait; closing it starts a new batch with all of
    // them.
    TIntake intake = Reporting();
    intake.PathsCame({"/v/c.pmp"});
    intake.PathsCame({"/v/d.pmp", "/v/e.pmp"});
    // Taken() should hold c, then d and e, in the order of their PathsCame calls.
    intake.ReportClosed();
    EXPECT_EQ(intake.Taken(), (std::vector<std::string>{"/v/c.pmp", "/v/d.pmp", "/v/e.pmp"}));

    // A join that the batch no longer takes goes first into the next batch.
    TIntake stopped = JoinAskingReplace();
    stopped.StopAsked();
    // later.pmp comes while stopping, so it waits behind b.
    stopped.PathsCame({"/v/later.pmp"});
    // The answer comes after the stop, so by the table the plan is dropped and b is not joined to
    // the stopping batch.
    stopped.Answered(true);
    stopped.BatchEnded();
    // Closing the report starts the next batch, with b before later.pmp.
    stopped.ReportClosed();
    EXPECT_EQ(stopped.Taken(), (std::vector<std::string>{"/v/b.pmp", "/v/later.pmp"}));
}

}  // namespace
