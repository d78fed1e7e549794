#pragma once
// The conversion of one file of a batch: its stages, their checks, and its
// outcome.

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>

#include "batch/EncoderThreads.h"
#include "job/FileProgress.h"
#include "batch/Outcome.h"
#include "tools/RunAndWait.h"
#include "files/SourceCheck.h"
#include "job/Stage.h"

namespace tovrane {

class TBatch;
class TWorkFolder;
struct TCommand;

class TConvJob {
public:
    TConvJob(TBatch& batch, size_t index);

    // Converts P into out, its work files in a private folder beside out.
    // Once the batch stops (Cancel, the end of the program) no further tool
    // starts, a running one is ended and the file is interrupted; an
    // exception inside fails it at the stage it was in. The work folder is
    // gone afterwards in every case.
    TFileOutcome Convert(const std::string& P, const std::string& out);

private:
    // Convert() once nothing around the stages can throw.
    TFileOutcome ConvertHeld(const std::string& P, const std::string& out);
    // The stages of one file in the work folder; false at the first failed
    // check, stage_ and cause_ telling which.
    bool ConvertStages(const std::string& P, const std::string& out);
    // Decodes and encodes the MP3 streams 0 .. streams - 1, side by side up to
    // one a CPU; false when any of them failed.
    bool CompressStreams(int streams);
    // Stream n to W.n.wav and on to W.n.m4a; false when it failed, or when
    // another stream had failed before a tool of this one started.
    bool CompressStream(int n, const std::atomic<bool>& otherFailed);
    // Checks the multiplexer's MP4 against P, whose MP3 audio was encoded
    // again when audioEncoded is true; false when it differs (cause
    // Differs) or the checker failed.
    bool VerifyResult(const std::string& P, bool audioEncoded);
    // Moves the finished MP4 onto out, or, for an incomplete source, beside
    // it (failing the file as Incomplete); false when the move fails.
    bool PlaceResult(const std::string& out);
    // The stage has failed: false, and a full disk noted where its folder
    // lacks the room the stage still needed.
    bool Failed(TStageId stage);
    // The batch's rate, or the rate of P's header when it is AUTO_FRAME_RATE.
    std::string FrameRateOf(const std::string& P) const;
    TFileOutcome Failure(const std::string& P, TStage stage, TFailureCause cause = TFailureCause::None) const;

    // The file is at stage now, as its front ends are told.
    void Show(TStage stage);
    // A stage begins or ends (from the job's thread or a helper thread of it).
    void StageBegun(TStageId stage);
    void StageEnded(TStageId stage);
    // Runs a stage's command in the work folder once fewer tools than the
    // process's limit run; true when it started and exited with status 0
    // (any status when exitStatusCounts is false), and no stop was
    // requested. Every tool starts here.
    bool Run(const TCommand& command, bool exitStatusCounts = true);
    // The same, whatever the exit status: true when it started and ran to its
    // end (end tells how) and no stop was requested; its standard output goes
    // to outputFd where that is not -1.
    bool RunTool(const TCommand& command, TToolEnd& end, int outputFd = -1);

    TBatch& batch_;
    const size_t index_;
    TSourceCheck source_;
    // The stage the file is in, and what failed it beside the stage's tool.
    TStage stage_ = TStage::Split;
    TFailureCause cause_ = TFailureCause::None;
    std::string incompleteOutput_;
    // Differs: the first difference the checker found, in the installed language.
    std::string difference_;
    // Folder: the folder that cannot be written.
    std::string unwritableFolder_;
    // The user's folder the MP4 and the work folder go into, whose free space
    // is watched while a tool runs.
    std::string outputFolder_;
    // Where the stages run, while they do.
    const TWorkFolder* work_ = nullptr;
    // The free space there fell below LOW_SPACE while the current stage ran.
    std::atomic<bool> lowSpace_{false};
    // A stage failed with less room there than it still needed.
    std::atomic<bool> diskFull_{false};
    // How far the file has come; polled by the batch while the stages run.
    std::optional<TFileProgress> progress_;
    // Its encodes still to run, which the encoders of the files begun share the CPUs by.
    TEncodesAhead encodesAhead_;
};

}  // namespace tovrane
