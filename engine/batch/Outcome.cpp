/*
 * Summarises a batch's per-file outcomes in one pass each, in file order: counts per end, the
 * paths worth retrying, the first converted MP4, and the joined error entries.
 */
#include "batch/Outcome.h"

namespace tovrane {

TBatchCounts TBatchOutcome::Counts() const {
    TBatchCounts counts;
    for (const TFileOutcome& file : Files) {
        switch (file.End) {
            case TFileOutcome::TEnd::Converted: ++counts.Converted; break;
            case TFileOutcome::TEnd::Failed: ++counts.Failed; break;
            // An incomplete file counts both as failed and as incomplete, so the counts add up to
            // more than the files by the number incomplete.
            case TFileOutcome::TEnd::Incomplete:
                ++counts.Failed;
                ++counts.Incomplete;
                break;
            case TFileOutcome::TEnd::Interrupted: ++counts.Interrupted; break;
            case TFileOutcome::TEnd::NotBegun: ++counts.NotBegun; break;
            case TFileOutcome::TEnd::Skipped: ++counts.Skipped; break;
            case TFileOutcome::TEnd::Removed: ++counts.Removed; break;
        }
    }
    return counts;
}

bool TFileOutcome::MayPassOnRetry() const {
    if (End != TEnd::Failed && End != TEnd::Incomplete) return false;
    // Any cause outside the source may pass on retry; a source problem passes only where the file
    // or its folder can change on disk.
    if (Cause != TFailureCause::Source) return true;
    switch (Problem) {
        case TSourceProblem::Missing:
        case TSourceProblem::NotRegular:
        case TSourceProblem::FolderUnreadable:
        case TSourceProblem::Unreadable: return true;
        // These describe what the file is, or give no problem at all, so retrying would end the
        // same way.
        case TSourceProblem::None:
        case TSourceProblem::NotLocal:
        case TSourceProblem::NotPmp:
        case TSourceProblem::Unsupported: break;
    }
    return false;
}

std::vector<std::string> TBatchOutcome::Retryable() const {
    std::vector<std::string> paths;
    for (const TFileOutcome& file : Files)
        if (file.MayPassOnRetry()) paths.push_back(file.Path);
    return paths;
}

std::string TBatchOutcome::FirstOutput() const {
    for (const TFileOutcome& file : Files)
        if (file.End == TFileOutcome::TEnd::Converted) return file.Output;
    return {};
}

std::string TBatchOutcome::ErrorLog() const {
    std::string log;
    // Each entry already ends in its own line end, so they are joined with nothing between.
    for (const TFileOutcome& file : Files) log += file.Entry;
    return log;
}

}  // namespace tovrane
