#pragma once
// How each file of a batch ended, and the batch as those ends in file order.

#include <string>
#include <vector>

namespace tovrane {

// The stage a file was in when it failed. Before any: Source, as the file
// cannot be converted (TSourceProblem says why); Folder, as its work and its
// MP4 would go into a folder that cannot be written; Busy, as another run
// converts it. DiskFull: a stage failed while its folder's disk was full.
// After Mux: Verify, as the checker could not judge the MP4; Differs, as the
// MP4 differs from its source.
enum class TStage { Folder, Split, Video, Audio, Compress, Mux, Incomplete, Source, Busy, DiskFull, Verify, Differs };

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
    TStage Stage = TStage::Split;
    std::string Entry;             // "[P]" CR message CR, for Failed and Incomplete
    std::string IncompleteOutput;  // Incomplete: the MP4 of its whole packets
};

struct TBatchCounts {
    int Converted = 0;
    int Failed = 0;      // failed and incomplete: each with its entry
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
};

}  // namespace tovrane
