/*
 * Holds pictures in a min-heap by picture order count and gives the smallest the next display
 * position once more than MAX_REORDER wait, or when an IDR picture or finish() flushes the period.
 */
#include "display_order.h"

namespace outside {

void DisplayOrder::show_next() {
    // positions_ starts at picture number taken_, so the picture's number minus taken_ is its
    // index.
    positions_[static_cast<size_t>(waiting_.top().second - taken_)] = shown_++;
    waiting_.pop();
}

void DisplayOrder::add(int picture_order, bool idr) {
    if (idr)
        finish();
    positions_.push_back(-1);
    waiting_.emplace(picture_order, added_++);
    if (waiting_.size() > MAX_REORDER)
        show_next();
}

void DisplayOrder::finish() {
    while (!waiting_.empty())
        show_next();
}

std::optional<int64_t> DisplayOrder::take() {
    if (positions_.empty() || positions_.front() < 0)
        return std::nullopt;
    const int64_t position = positions_.front();
    positions_.pop_front();
    ++taken_;
    return position;
}

}  // namespace outside
