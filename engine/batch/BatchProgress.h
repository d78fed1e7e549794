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
    // One weight a file; a weight below 0.001 (0 or less too) counts as 0.001.
    explicit TBatchProgress(std::vector<double> weights);

    // File i has come this far (0 to 1); a value below an earlier one is ignored.
    void SetFile(size_t i, double fraction);
    // Files that join the batch, one weight each, numbered on from the others.
    // They share the part not yet filled: the fraction does not go back.
    void Add(const std::vector<double>& weights);
    // File i leaves the batch: what is left shares the part not yet filled.
    void Remove(size_t i);
    // The whole batch, 0 to 1; it never goes back.
    double Fraction() const;

private:
    double FractionLocked() const;
    // From fraction at, what is left fills the rest.
    void RebaseLocked(double at);

    mutable std::mutex mutex_;
    std::vector<double> weights_;
    double total_ = 0;
    std::vector<double> files_;
    // At the last join or removal: the fraction shown then, and the weight done then.
    double joinedAt_ = 0;
    double doneAtJoin_ = 0;
};

}  // namespace tovrane
