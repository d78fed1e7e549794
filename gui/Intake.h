#pragma once
// The way paths come into the main window: which question is open, whether a
// batch runs, stops or is reported, and what waits for which. Without widgets:
// each event gives back what the window is to do next, in order.

#include <string>
#include <vector>

class TIntake {
public:
    enum class TState {
        Idle,           // no batch: paths start one
        AskingFolder,   // the folder for files whose own folders cannot be written
        AskingReplace,  // whether to replace the MP4s that are there
        Running,        // the batch runs: paths join it, after the same questions
        Stopping,       // it takes no more (cancelled, or every file has ended)
        Reporting,      // its report is up: paths wait for the next batch
    };
    enum class TAsk {
        FolderQuestion,   // plan Taken() and ask for a folder where one is needed, then Answered()
        ReplaceQuestion,  // ask about the planned MP4s that are there, then Answered()
        StartBatch,       // add the plan to the new batch, show the progress window, begin
        JoinBatch,        // add the plan to the running batch
        DropPlan,         // the plan joins nothing
        CloseBatch,       // the batch takes no more files
        Report,           // close the progress window and report; then ReportClosed()
    };

    TState State() const { return state_; }
    // The paths of the open questions.
    const std::vector<std::string>& Taken() const { return taken_; }
    // The open questions are for files that join the running batch.
    bool Joining() const { return joining_; }

    // Paths came (a drop, a chooser, another start); none also asks for a batch.
    std::vector<TAsk> PathsCame(std::vector<std::string> paths);
    // The open question was answered; go false: start nothing, or join nothing.
    std::vector<TAsk> Answered(bool go);
    // Every file of the batch has ended.
    std::vector<TAsk> FilesEnded();
    // The user cancelled the batch.
    std::vector<TAsk> StopAsked();
    // The batch's worker has finished.
    std::vector<TAsk> BatchEnded();
    std::vector<TAsk> ReportClosed();

private:
    // The waiting paths go into the questions.
    std::vector<TAsk> Take(bool join);
    // After the questions of a join: what waits comes next.
    std::vector<TAsk> AfterJoin(std::vector<TAsk> asks);

    TState state_ = TState::Idle;
    // Paths not yet taken, in the order they came; waiting_ also for a drop of none.
    std::vector<std::string> pending_;
    bool waiting_ = false;
    std::vector<std::string> taken_;
    bool joining_ = false;
    // What came while the questions of a join were open.
    bool filesEnded_ = false;
    bool stopped_ = false;
    bool batchOver_ = false;
};
