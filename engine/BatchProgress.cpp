#include "BatchProgress.h"

#include <algorithm>

namespace tovrane {

namespace {

// A file expected to take no time still moves the bar a little.
constexpr double LEAST_WEIGHT = 1e-3;

}  // namespace

TBatchProgress::TBatchProgress(std::vector<double> weights) : weights_(std::move(weights)), files_(weights_.size(), 0.0) {
    for (double& weight : weights_) {
        weight = std::max(weight, LEAST_WEIGHT);
        total_ += weight;
    }
}

void TBatchProgress::SetFile(size_t i, double fraction) {
    const std::lock_guard lock(mutex_);
    if (i >= files_.size()) return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    files_[i] = std::max(files_[i], fraction);
}

double TBatchProgress::Fraction() const {
    const std::lock_guard lock(mutex_);
    // Summed afresh in one order, so a rise of one file never lowers the
    // total; a batch whose files are all done is exactly full.
    double sum = 0;
    bool allDone = true;
    for (size_t i = 0; i < files_.size(); ++i) {
        sum += weights_[i] * files_[i];
        allDone = allDone && files_[i] == 1.0;
    }
    if (allDone) return 1.0;
    return std::min(sum / total_, 1.0);
}

}  // namespace tovrane
