#include "batch/BatchProgress.h"

#include <algorithm>

namespace tovrane {

namespace {

// A file expected to take no time still moves the bar a little.
constexpr double LEAST_WEIGHT = 1e-3;

}  // namespace

TBatchProgress::TBatchProgress(std::vector<double> weights) { Add(weights); }

void TBatchProgress::Add(const std::vector<double>& weights) {
    const std::lock_guard lock(mutex_);
    if (weights.empty()) return;
    if (!files_.empty()) RebaseLocked(FractionLocked());
    for (double weight : weights) {
        weights_.push_back(std::max(weight, LEAST_WEIGHT));
        total_ += weights_.back();
        files_.push_back(0.0);
    }
}

void TBatchProgress::Remove(size_t i) {
    const std::lock_guard lock(mutex_);
    if (i >= files_.size() || weights_[i] == 0) return;
    const double at = FractionLocked();
    total_ -= weights_[i];
    weights_[i] = 0;
    files_[i] = 1.0;
    RebaseLocked(at);
}

void TBatchProgress::RebaseLocked(double at) {
    joinedAt_ = at;
    doneAtJoin_ = 0;
    for (size_t i = 0; i < files_.size(); ++i) doneAtJoin_ += weights_[i] * files_[i];
}

void TBatchProgress::SetFile(size_t i, double fraction) {
    const std::lock_guard lock(mutex_);
    if (i >= files_.size()) return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    files_[i] = std::max(files_[i], fraction);
}

double TBatchProgress::Fraction() const {
    const std::lock_guard lock(mutex_);
    return FractionLocked();
}

double TBatchProgress::FractionLocked() const {
    // Summed afresh in one order, so a rise of one file never lowers the
    // total; a batch whose files are all done is exactly full.
    double sum = 0;
    bool allDone = true;
    for (size_t i = 0; i < files_.size(); ++i) {
        sum += weights_[i] * files_[i];
        allDone = allDone && files_[i] == 1.0;
    }
    if (allDone) return 1.0;
    // What was left at the last join is spread over what is left of the whole.
    const double rest = total_ - doneAtJoin_;
    const double share = rest > 0 ? (sum - doneAtJoin_) / rest : 1.0;
    return std::clamp(joinedAt_ + (1.0 - joinedAt_) * share, 0.0, 1.0);
}

}  // namespace tovrane
