#pragma once
// How each file of a batch ended, and the batch as those ends in file order.

#include <string>
#include <vector>

#include "files/SourceCheck.h"
#include "job/Stage.h"

namespace tovrane {

struct TFileOutcome {
    enum class TEnd {
        NotBegun,     // the batch stopped before it
        Converted,    // its MP4 is in place
        Failed,       // at Stage; Entry says so
        Incomplete,   // the source ends early; Entry says so, IncompleteOutput holds what it had
        Interrupted,  // stopped by Cancel or the end of the program; an earlier MP4 stays
        Skipped,      // left out: its MP4 was there already and stays as it was
        Removed,      // taken out of the batch before it began
    };
    TEnd End = TEnd::NotBegun;
    // Failed and Incomplete: the stage it failed in, and what made it fail
    // where the stage's tool alone does not tell.
    TStage Stage = TStage::Split;
    TFailureCause Cause = TFailureCause::None;
    TSourceProblem Problem = TSourceProblem::None;  // Cause Source: why
    // What the cause's message says of this file: the folder (Folder,
    // DiskFull), the whole packets and frame_count (Incomplete), the first
    // difference (Differs).
    std::vector<std::string> Details{};
    std::string Entry{};             // "[P]" CR message CR, for Failed and Incomplete
    std::string IncompleteOutput{};  // Incomplete: the MP4 of its whole packets
    // The file, its MP4, and the output folder that took it (empty: beside it).
    std::string Path{};
    std::string Output{};
    std::string OutputDir{};

    // It failed for a cause that may have passed when it is tried again: not
    // for what the file is (not PMP, an unsupported PMP, no local file).
    bool MayPassOnRetry() const;
};

struct TBatchCounts {
    int Converted = 0;
    int Failed = 0;      // failed and incomplete: each with its entry
    int Incomplete = 0;  // of those, incomplete
    int Interrupted = 0;
    int NotBegun = 0;
    int Skipped = 0;
    int Removed = 0;
    int NotConverted() const { return Interrupted + NotBegun; }
};

struct TBatchOutcome {
    std::vector<TFileOutcome> Files;  // in the order of the batch
    bool Cancelled = false;
    // Each MP4 was checked against its source before it counted as converted.
    bool Verified = true;

    TBatchCounts Counts() const;
    // The entries of the failed and incomplete files, in file order.
    std::string ErrorLog() const;
    // The files that failed for a cause that may have passed, in file order.
    std::vector<std::string> Retryable() const;
    // The MP4 of the first file converted; empty when none was.
    std::string FirstOutput() const;
};

}  // namespace tovrane
