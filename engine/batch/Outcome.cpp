#include "batch/Outcome.h"

namespace tovrane {

TBatchCounts TBatchOutcome::Counts() const {
    TBatchCounts counts;
    for (const TFileOutcome& file : Files) {
        switch (file.End) {
            case TFileOutcome::TEnd::Converted: ++counts.Converted; break;
            case TFileOutcome::TEnd::Failed:
            case TFileOutcome::TEnd::Incomplete: ++counts.Failed; break;
            case TFileOutcome::TEnd::Interrupted: ++counts.Interrupted; break;
            case TFileOutcome::TEnd::NotBegun: ++counts.NotBegun; break;
            case TFileOutcome::TEnd::Skipped: ++counts.Skipped; break;
            case TFileOutcome::TEnd::Removed: ++counts.Removed; break;
        }
    }
    return counts;
}

std::string TBatchOutcome::ErrorLog() const {
    std::string log;
    for (const TFileOutcome& file : Files) log += file.Entry;
    return log;
}

}  // namespace tovrane
