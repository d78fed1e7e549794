#include "BatchProgress.h"

#include <algorithm>

namespace tovrane {

TBatchProgress::TBatchProgress(size_t files) : files_(files, 0.0) {}

void TBatchProgress::SetFile(size_t i, double fraction) {
    const std::lock_guard lock(mutex_);
    if (i >= files_.size()) return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    files_[i] = std::max(files_[i], fraction);
}

double TBatchProgress::Fraction() const {
    const std::lock_guard lock(mutex_);
    if (files_.empty()) return 1.0;
    // Summed afresh in one order, so a rise of one file never lowers the total
    // and finished files add up exactly.
    double sum = 0;
    for (double file : files_) sum += file;
    return std::min(sum / static_cast<double>(files_.size()), 1.0);
}

int TBatchProgress::Percent() const {
    // A small allowance, so that sums of thirds reach 100.
    return std::min(100, static_cast<int>(Fraction() * 100.0 + 1e-9));
}

}  // namespace tovrane
