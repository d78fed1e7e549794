/*
 * Splits an MP3 file into frames through window_; the first frame found fixes track_, and later
 * headers must match it. Where no matching frame starts, next scans byte by byte for a confirmed
 * frame. It reports the skipped bytes as one unusable step with an estimated frame count.
 */
#include "mp3_frames.h"

#include <algorithm>
#include <cmath>

namespace outside {

Mp3FrameReader::Mp3FrameReader(const std::string& path) : window_(path) {}

std::optional<Mp3Header> Mp3FrameReader::frame_at(uint64_t position, bool confirmed) {
    // The view covers the longest frame plus a header, so that the next frame's header can be
    // checked.
    const std::span<const uint8_t> bytes = window_.view(position, MP3_MAX_FRAME_SIZE + MP3_HEADER_SIZE);
    Mp3Header header;
    if (!read_mp3_header(bytes.data(), bytes.size(), header) || header.frame_size > bytes.size() ||
        !matches_track(header))
        return std::nullopt;
    Mp3Header next;
    // A confirmed frame needs a matching header right after it, unless the frame ends the view.
    if (confirmed && header.frame_size < bytes.size() &&
        !(read_mp3_header(bytes.data() + header.frame_size, bytes.size() - header.frame_size, next) &&
          same_mp3_track(next, header)))
        return std::nullopt;
    return header;
}

bool Mp3FrameReader::matches_track(const Mp3Header& header) const {
    return !track_ || same_mp3_track(header, *track_);
}

AudioStep Mp3FrameReader::next() {
    AudioStep step;
    if (window_.view(position_, 1).empty())
        return step;

    if (const std::optional<Mp3Header> header = frame_at(position_, false)) {
        if (!track_)
            track_ = header;
        step.kind = AudioStep::Frame;
        step.sample = window_.view(position_, header->frame_size).first(header->frame_size);
        position_ += header->frame_size;
        return step;
    }

    // Skip to the next frame of the track, or to the end.
    const uint64_t start = position_;
    std::optional<Mp3Header> following;
    for (++position_; !window_.view(position_, 1).empty(); ++position_)
        if ((following = frame_at(position_, true)))
            break;
    // The estimate uses the track's frame size, or else the frame found after the gap: 1300 bytes
    // at 417 per frame round to 3, and at least 1 is always counted.
    const Mp3Header* frame = track_ ? &*track_ : following ? &*following : nullptr;
    step.kind = AudioStep::Unusable;
    step.bytes = position_ - start;
    step.frames = 1;
    if (frame)
        step.frames = std::max<int64_t>(
            1, std::llround(static_cast<double>(step.bytes) / static_cast<double>(frame->frame_size)));
    return step;
}

}  // namespace outside
