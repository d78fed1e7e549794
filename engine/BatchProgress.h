#pragma once
// How far a batch has come: each file a share by its weight (what it is
// expected to take), each file's own share filled as it goes. Shared by the
// jobs of one batch.

#include <cstddef>
#include <mutex>
#include <vector>

namespace tovrane {

class TBatchProgress {
public:
    // One weight a file; a weight of 0 or less counts as the smallest other one (1 if none).
    explicit TBatchProgress(std::vector<double> weights);

    // File i has come this far (0 to 1); a value below an earlier one is ignored.
    void SetFile(size_t i, double fraction);
    // The whole batch, 0 to 1; it never goes back.
    double Fraction() const;

private:
    mutable std::mutex mutex_;
    std::vector<double> weights_;
    double total_ = 0;
    std::vector<double> files_;
};

}  // namespace tovrane
