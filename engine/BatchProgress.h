#pragma once
// How far a batch has come: each file an equal share, each file's own share
// filled stage by stage. Shared by the jobs of one batch.

#include <cstddef>
#include <mutex>
#include <vector>

namespace tovrane {

class TBatchProgress {
public:
    explicit TBatchProgress(size_t files);

    // File i has come this far (0 to 1); a value below an earlier one is ignored.
    void SetFile(size_t i, double fraction);
    // The whole batch, 0 to 1; it never goes back.
    double Fraction() const;
    // The whole batch as a whole percentage, rounded down.
    int Percent() const;

private:
    mutable std::mutex mutex_;
    std::vector<double> files_;
};

}  // namespace tovrane
