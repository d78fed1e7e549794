#include "segment_plan.h"

#include <algorithm>

namespace outside {
namespace {

// Packets fed past a part's last kept one: the encoder looks ahead into the
// next frame before it decides the window of the current one.
constexpr int64_t LOOKAHEAD_PACKETS = 2;

}  // namespace

std::vector<Segment> plan_segments(std::optional<int64_t> samples, int threads, int frame_size, int64_t preroll) {
    if (!samples || threads < 2)
        return {Segment{}};
    const int64_t frames = (*samples + frame_size - 1) / frame_size;
    // The packets shared out evenly, after the first part's head start.
    const int64_t shared = frames - preroll;
    const int64_t count = std::min<int64_t>(threads, shared / SHORTEST_SEGMENT_PACKETS);
    if (count < 2)
        return {Segment{}};
    const auto start = [&](int64_t i) { return i == 0 ? 0 : preroll + shared * i / count; };
    std::vector<Segment> segments;
    for (int64_t i = 0; i < count; ++i) {
        Segment segment;
        segment.keep_first = start(i);
        segment.feed_first = std::max<int64_t>(0, segment.keep_first - preroll) * frame_size;
        if (i + 1 < count) {
            segment.keep_end = start(i + 1);
            segment.feed_end = std::min(*samples, (*segment.keep_end + LOOKAHEAD_PACKETS) * frame_size);
        }
        segments.push_back(segment);
    }
    return segments;
}

}  // namespace outside
