/*
 * Walks an ADTS file front to back through a FileWindow and hands out one AudioStep per call: a
 * frame's payload, one whole frame to be silenced, or a run of bytes skipped up to the next frame
 * that matches the track. The first usable frame fixes track_. The byte and frame totals of the
 * usable frames feed the estimate of how many silent frames a skipped run stands for.
 */
#include "adts_frames.h"

#include <algorithm>
#include <cmath>

namespace outside {

AdtsFrameReader::AdtsFrameReader(const std::string& path) : window_(path) {}

std::optional<AdtsHeader> AdtsFrameReader::frame_at(uint64_t position, bool confirmed) {
    // Viewing a maximal frame plus one more header lets the confirmed check read the following
    // header from the same span.
    const std::span<const uint8_t> bytes = window_.view(position, ADTS_MAX_FRAME_SIZE + ADTS_HEADER_SIZE);
    AdtsHeader header;
    // A frame longer than the bytes left means the file ends inside it.
    if (!read_adts_header(bytes.data(), bytes.size(), header) || header.frame_size > bytes.size())
        return std::nullopt;
    AdtsHeader next;
    // Since frame_size is at most 8191, equality with the view's size can only mean the frame ends
    // at the end of the file, which needs no following header.
    if (confirmed && header.frame_size < bytes.size() &&
        !read_adts_header(bytes.data() + header.frame_size, bytes.size() - header.frame_size, next))
        return std::nullopt;
    return header;
}

bool AdtsFrameReader::matches_track(const AdtsHeader& header) const {
    return !track_ || (header.object_type == track_->object_type && header.rate_index == track_->rate_index);
}

// Example: 10 usable frames of 3710 bytes in all average 371, so a skipped run of 1000 bytes gives
// llround(2.695) = 3 frames. Before any usable frame, the following frame's size is used, and
// without one, 1.
int64_t AdtsFrameReader::frames_for(uint64_t bytes, const std::optional<AdtsHeader>& following) const {
    double average = 0;
    if (usable_frames_ > 0)
        average = static_cast<double>(usable_bytes_) / static_cast<double>(usable_frames_);
    else if (following && following->frame_size > following->header_size)
        average = static_cast<double>(following->frame_size);
    if (average <= 0)
        return 1;
    return std::max<int64_t>(1, std::llround(static_cast<double>(bytes) / average));
}

AudioStep AdtsFrameReader::next() {
    AudioStep step;
    if (window_.view(position_, 1).empty())
        return step;

    if (const std::optional<AdtsHeader> header = frame_at(position_, false)) {
        const uint64_t start = position_;
        position_ += header->frame_size;
        // position_ has already moved past the frame, so a header-only or mismatched frame is
        // replaced by exactly one silent frame.
        if (header->frame_size == header->header_size || !matches_track(*header)) {
            step.kind = AudioStep::Unusable;
            step.frames = 1;
            step.bytes = header->frame_size;
            return step;
        }
        if (!track_)
            track_ = header;
        usable_bytes_ += header->frame_size;
        ++usable_frames_;
        step.kind = AudioStep::Frame;
        // The view is asked for again because the span from frame_at was not kept; the sample
        // stays valid until the next view.
        step.sample = window_.view(start, header->frame_size)
                           .subspan(header->header_size, header->frame_size - header->header_size);
        return step;
    }

    // Skip to the next frame of the track's configuration, or to the end.
    const uint64_t start = position_;
    std::optional<AdtsHeader> following;
    // Moving one byte at a time and requiring a confirmed frame passes over junk that merely
    // starts with a syncword.
    for (++position_; !window_.view(position_, 1).empty(); ++position_) {
        following = frame_at(position_, true);
        if (following && matches_track(*following))
            break;
        following.reset();
    }
    step.kind = AudioStep::Unusable;
    step.frames = frames_for(position_ - start, following);
    step.bytes = position_ - start;
    return step;
}

}  // namespace outside
