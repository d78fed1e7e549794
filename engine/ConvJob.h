#pragma once
// The conversion of one file of a batch: its stages, their checks, and its
// outcome.

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "FileProgress.h"
#include "Outcome.h"
#include "SourceCheck.h"
#include "StepTexts.h"

namespace tovrane {

class TBatch;
struct TCommand;

class TConvJob {
public:
    TConvJob(TBatch& batch, size_t index);

    // Converts P into out. Once the batch stops (Cancel, the end of the
    // program) no further tool starts, a running one is ended and the file is
    // interrupted; an exception inside fails it at the stage it was in. The
    // work files are gone afterwards in every case.
    TFileOutcome Convert(const std::string& P, const std::string& out);

    // Removes the work files of P.
    static void DeleteWorkFiles(const std::string& P);

private:
    // Convert() once nothing around the stages can throw.
    TFileOutcome ConvertHeld(const std::string& P, const std::string& out);
    // The stages of one file; false at the first failed check, stage telling which.
    bool ConvertStages(const std::string& P, const std::string& out, TStage& stage);
    // Decodes and encodes the MP3 streams 0 .. streams - 1, side by side up to
    // one a CPU; false when any of them failed.
    bool CompressStreams(const std::string& P, int streams);
    // Stream n to P.n.wav and on to P.n.m4a; false when it failed, or when
    // another stream had failed before a tool of this one started.
    bool CompressStream(const std::string& P, int n, const std::atomic<bool>& otherFailed);
    // Moves the finished MP4 onto out, or, for an incomplete source, beside
    // it (failing the file at Incomplete); false when the move fails.
    bool PlaceResult(const std::string& mux, const std::string& out, TStage& stage);
    // The batch's rate, or the rate of P's header when it is AUTO_FRAME_RATE.
    std::string FrameRateOf(const std::string& P) const;
    std::string FailureMessage(TStage stage) const;
    TFileOutcome Failure(const std::string& P, TStage stage) const;

    void Show(TStep step);
    // A stage begins or ends (from the job's thread or a helper thread of it).
    void StageBegun(TStageId stage);
    void StageEnded(TStageId stage);
    // Runs a stage's command once fewer tools than the process's limit run;
    // true when it started and exited with status 0 (any status when
    // exitStatusCounts is false), and no stop was requested. Every tool starts here.
    bool Run(const TCommand& command, bool exitStatusCounts = true);

    TBatch& batch_;
    const size_t index_;
    TSourceCheck source_;
    std::string incompleteOutput_;
    // Folder: the folder that cannot be written.
    std::string unwritableFolder_;
    // The folder of the work files, whose free space is watched while a tool runs.
    std::string workFolder_;
    // The free space there fell below LOW_SPACE while the current stage ran.
    std::atomic<bool> lowSpace_{false};
    // How far the file has come; polled by the batch while the stages run.
    std::optional<TFileProgress> progress_;
};

}  // namespace tovrane
