/*
 * Matches the H.264 NAL units of each source picture against the MP4's video samples, one unit at
 * a time. add cuts an Annex B frame into units and, for each unit that is compared, asks peek for
 * the MP4's next compared unit, read from the length-prefixed samples through this check's reader
 * on the media windows. While walking a sample, peek notes its slices, IDR slices and intra slices
 * and judges them when the sample ends. The first difference is kept and every later add returns
 * false; boundary, first_slice and find_sample let a later stretch begin at a sample found by its
 * first slice.
 */
#include "video_check.h"

#include <algorithm>
#include <cstring>

#include "bit_reader.h"
#include "differences.h"
#include "start_code.h"

namespace mp4check {

namespace {

// Enough of a slice's start for its first_mb_in_slice and slice_type.
constexpr size_t SLICE_HEAD = 32;

// The low five bits of a NAL header byte are the unit type.
int nal_type(uint8_t header) { return header & 0x1F; }
bool compared(uint8_t header) { return nal_type(header) != bytes::NAL_SEI && nal_type(header) != bytes::NAL_AUD; }
bool is_slice(uint8_t header) { return nal_type(header) >= bytes::NAL_SLICE && nal_type(header) <= bytes::NAL_IDR_SLICE; }

// Calls each(unit) for the NAL units of an Annex B frame, without the zero
// bytes before a start code; bytes before the first start code make a unit
// of their own unless all zero.
template <typename Each>
void annexb_units(std::span<const uint8_t> frame, Each&& each) {
    const uint8_t* const end = frame.data() + frame.size();
    for (const uint8_t* at = frame.data(); at < end;) {
        const uint8_t* code = bytes::find_start_code(at, end);
        // Zeros before each start code are dropped: a four-byte code 00 00 00 01 at the frame's
        // start, found as 00 00 01 at byte 1, leaves no unit, and the next unit begins at byte 4.
        // Every unit's trailing zeros go the same way.
        const uint8_t* unit_end = code;
        while (unit_end > at && unit_end[-1] == 0) --unit_end;
        if (unit_end > at) each(std::span<const uint8_t>(at, static_cast<size_t>(unit_end - at)));
        if (code == end) break;
        at = code + 3;
    }
}

// Whether the slice starting at `unit` (its header byte first) is I or SI.
bool intra_slice(std::span<const uint8_t> head) {
    if (head.size() < 2) return false;
    // The header byte is skipped; first_mb_in_slice and slice_type follow as Exp-Golomb numbers.
    bytes::BitReader in(head.data() + 1, head.size() - 1, bytes::BitReader::Escapes::Removed);
    const std::optional<uint32_t> first_mb = in.unsigned_golomb();
    const std::optional<uint32_t> type = first_mb ? in.unsigned_golomb() : std::nullopt;
    return type && (*type % 5 == 2 || *type % 5 == 4);
}

}  // namespace

VideoCheck::VideoCheck(int fd, uint64_t file_size, const Mp4File& mp4, MediaWindows& media, uint64_t first_sample)
    : track_(mp4.video ? &*mp4.video : nullptr), media_(media), reader_(media.add_track()) {
    // The reader was added even without a track, so differ can still release it.
    if (!track_) return;
    samples_.emplace(fd, file_size, *track_, mp4);
    // pictures_ starts at the samples the cursor gave, so a later stretch counts pictures as if
    // the earlier ones had been seen.
    samples_->skip(first_sample);
    pictures_ = samples_->given();
}

std::optional<uint64_t> VideoCheck::boundary() {
    if (difference_ || !track_ || pending_) return std::nullopt;
    if (in_sample_) {
        // A sample taken to its last byte is judged now, as peek would judge it next; a failed
        // judgement records a difference and yields none.
        if (sample_read_ != sample_.size || !sample_done()) return std::nullopt;
    }
    if (samples_->given() != pictures_) return std::nullopt;
    // After 100 pictures matching 100 samples this is 100, the zero-based number of the next
    // sample.
    return pictures_;
}

std::span<const uint8_t> VideoCheck::first_slice(std::span<const uint8_t> frame) {
    std::span<const uint8_t> found;
    annexb_units(frame, [&](std::span<const uint8_t> unit) {
        if (found.empty() && is_slice(unit[0])) found = unit;
    });
    return found;
}

std::optional<VideoCheck::FoundSample> VideoCheck::find_sample(int fd, uint64_t file_size, const Mp4File& mp4,
                                                              uint64_t near, std::span<const uint8_t> slice) {
    // Slices carry their frame number and picture order, so that even
    // pictures alike differ from their neighbours.
    constexpr uint64_t REACH = 8;
    if (!mp4.video || slice.empty()) return std::nullopt;
    const Track& track = *mp4.video;
    const uint32_t length_size = track.avc.length_size;
    SampleCursor samples(fd, file_size, track, mp4);
    ByteWindow bytes(fd, file_size, 64 * 1024);
    // The search spans REACH samples either side: near 5 covers samples 0 to 13, near 20 covers 12
    // to 28.
    const uint64_t from = near > REACH ? near - REACH : 0;
    std::optional<FoundSample> found;
    const auto distance = [near](uint64_t n) { return n > near ? n - near : near - n; };
    if (!samples.skip(from)) return std::nullopt;
    Sample sample;
    while (samples.given() <= near + REACH && samples.next(sample) == SampleCursor::Step::Sample) {
        const uint64_t number = samples.given() - 1;
        for (uint64_t at = 0; length_size > 0 && sample.size - at > length_size;) {
            const std::span<const uint8_t> prefix = bytes.view(sample.offset + at, length_size);
            if (prefix.size() < length_size) break;
            uint64_t size = 0;
            for (uint8_t b : prefix) size = size << 8 | b;
            at += length_size;
            if (size == 0 || size > sample.size - at) break;
            const std::span<const uint8_t> head = bytes.view(sample.offset + at, 1);
            if (head.empty()) break;
            // Only each sample's first slice is compared; the walk stops there whether it matched
            // or not.
            if (is_slice(head[0])) {
                // Only a strictly nearer match replaces the kept one, so of two at equal distance,
                // such as 8 and 12 for near 10, the earlier stays.
                if (size == slice.size() && bytes.equals(sample.offset + at, slice.data(), size) &&
                    (!found || distance(number) < distance(found->number)))
                    found = FoundSample{number, sample.decode_time};
                break;
            }
            at += size;
        }
    }
    return found;
}

bool VideoCheck::differ(std::string text) {
    // Only the first difference is kept; returning false lets callers write same = differ(...).
    if (!difference_) difference_ = std::move(text);
    media_.done(reader_);
    return false;
}

bool VideoCheck::in_configuration(std::span<const uint8_t> unit) const {
    const int type = nal_type(unit[0]);
    if (type != bytes::NAL_SPS && type != bytes::NAL_PPS) return false;
    for (const std::vector<uint8_t>& set : track_->avc.parameter_sets)
        if (set.size() == unit.size() && std::equal(set.begin(), set.end(), unit.begin())) return true;
    return false;
}

// Every IDR picture is a sync sample, every sync sample an intra picture.
bool VideoCheck::sample_done() {
    // Cleared before judging, so the next peek takes a new sample even after a difference.
    in_sample_ = false;
    // A sync sample holding a P slice differs, as does a sync sample without any slice; given() is
    // the 1-based number of the sample just ended.
    if ((idr_ && !sample_.sync) || (sample_.sync && !(slice_ && intra_)))
        return differ(video_frame_differs(samples_->given()));
    return true;
}

VideoCheck::Next VideoCheck::peek(Unit& unit) {
    if (pending_) {
        unit = *pending_;
        return Next::Unit;
    }
    const uint32_t length_size = track_->avc.length_size;
    for (;;) {
        if (!in_sample_) {
            const SampleCursor::Step step = samples_->next(sample_);
            if (step != SampleCursor::Step::Sample) return step == SampleCursor::Step::End ? Next::End : Next::Broken;
            in_sample_ = true;
            sample_read_ = 0;
            idr_ = slice_ = false;
            // intra_ starts true and is anded over the sample's slices, so one non-intra slice
            // makes the whole sample non-intra.
            intra_ = true;
        }
        if (sample_read_ == sample_.size) {
            if (!sample_done()) return Next::Broken;
            continue;
        }
        const uint64_t at = sample_.offset + sample_read_;
        const std::span<const uint8_t> prefix = media_.view(reader_, at, length_size);
        if (prefix.size() < length_size || sample_.size - sample_read_ < length_size) return Next::Broken;
        uint32_t size = 0;
        // The prefix is big-endian: with length_size 4, bytes 00 00 01 20 give 288.
        for (uint8_t b : prefix) size = size << 8 | b;
        if (size == 0 || size > sample_.size - sample_read_ - length_size) return Next::Broken;
        // Advanced before the type is known, so SEI and delimiter units in the MP4 are passed over
        // as well.
        sample_read_ += length_size + uint64_t(size);
        const std::span<const uint8_t> head = media_.view(reader_, at + length_size, std::min<size_t>(size, SLICE_HEAD));
        if (head.empty()) return Next::Broken;
        const uint8_t header = head[0];
        if (is_slice(header)) {
            slice_ = true;
            idr_ = idr_ || nal_type(header) == bytes::NAL_IDR_SLICE;
            intra_ = intra_ && intra_slice(head);
        }
        if (!compared(header)) continue;
        pending_ = Unit{at + length_size, size, header};
        unit = *pending_;
        return Next::Unit;
    }
}

bool VideoCheck::unit_equals(const Unit& unit, std::span<const uint8_t> bytes) {
    return unit.size == bytes.size() && media_.equals(reader_, unit.offset, bytes.data(), bytes.size());
}

bool VideoCheck::add(std::span<const uint8_t> frame) {
    if (difference_) return false;
    // With no video track, the first source frame is already one too many.
    if (!track_) return differ(VIDEO_FRAME_COUNT_DIFFERS);
    // The picture this frame is, or would be.
    const uint64_t number = pictures_ + 1;
    bool picture = false;
    bool same = true;
    annexb_units(frame, [&](std::span<const uint8_t> unit) {
        // A frame counts as a picture when any of its units is a slice, even after a difference.
        picture = picture || is_slice(unit[0]);
        if (!same || !compared(unit[0])) return;
        Unit mp4;
        const Next next = peek(mp4);
        if (next == Next::End) {
            same = differ(VIDEO_FRAME_COUNT_DIFFERS);
        } else if (next == Next::Broken) {
            same = differ(video_frame_differs(number));
        } else if (unit_equals(mp4, unit)) {
            pending_.reset();
        } else if (!in_configuration(unit)) {
            same = differ(video_frame_differs(number));
        }
    });
    if (picture) ++pictures_;
    return same;
}

void VideoCheck::finish() {
    struct Done {
        MediaWindows& media;
        size_t reader;
        ~Done() { media.done(reader); }
    } done{media_, reader_};
    if (difference_ || !track_) {
        if (!track_) differ(VIDEO_FRAME_COUNT_DIFFERS);
        return;
    }
    Unit unit;
    const Next next = peek(unit);
    // The MP4 still holds a compared unit after the last source picture, so it has more pictures.
    if (next == Next::Unit) {
        differ(VIDEO_FRAME_COUNT_DIFFERS);
    } else if (next == Next::Broken) {
        // A broken tail is a count difference when the sample count disagrees with the pictures;
        // otherwise it is a difference in the sample after the last one taken.
        differ(samples_->count() != pictures_ ? VIDEO_FRAME_COUNT_DIFFERS : video_frame_differs(samples_->given() + 1));
    } else if (samples_->given() != pictures_) {
        differ(VIDEO_FRAME_COUNT_DIFFERS);
    }
}

}  // namespace mp4check
