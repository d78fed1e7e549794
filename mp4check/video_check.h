#pragma once
// The video of an MP4 against the source's: the NAL units other than SEI
// and delimiters, in order (parameter sets equal to the avcC's may stand
// there instead), the picture count, and which samples are sync.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media_windows.h"
#include "mp4_file.h"
#include "samples.h"

namespace mp4check {

class VideoCheck {
public:
    // `track` none: the MP4 has no H.264 track. With `first_sample`, the
    // check of a later stretch of the source: it starts at that sample, with
    // as many pictures before it.
    VideoCheck(int fd, uint64_t file_size, const Mp4File& mp4, MediaWindows& media, uint64_t first_sample = 0);

    // The next source picture's bytes as the packet holds them (Annex B).
    // The split leaves out its SEI and delimiter units, which are not
    // compared either, and splits the rest at the same start codes, so the
    // units compared are those it writes. False once a difference is found.
    bool add(std::span<const uint8_t> frame);
    // After the last source picture.
    void finish();
    // Between two source pictures, the next of which holds a slice: the
    // number of the sample the next picture must begin, when the units taken
    // ended a sample (which is then judged, as the next add would judge it)
    // and there were as many pictures as samples. None otherwise, or when
    // that judgement finds a difference.
    std::optional<uint64_t> boundary();
    // The first slice of a source picture (Annex B); empty when it has none.
    static std::span<const uint8_t> first_slice(std::span<const uint8_t> frame);
    // The sample near `near` whose first slice is `slice` (the nearest such),
    // where a later stretch of the source that begins with that slice would
    // begin in the MP4's video: its number and decode time.
    struct FoundSample {
        uint64_t number = 0;
        uint64_t decode_time = 0;
    };
    static std::optional<FoundSample> find_sample(int fd, uint64_t file_size, const Mp4File& mp4, uint64_t near,
                                                  std::span<const uint8_t> slice);
    const std::optional<std::string>& difference() const { return difference_; }

private:
    struct Unit {
        uint64_t offset = 0;
        uint32_t size = 0;
        uint8_t header = 0;
    };
    enum class Next { Unit, End, Broken };
    // The sample's next unit that is compared, moving on to later samples.
    Next peek(Unit& unit);
    bool unit_equals(const Unit& unit, std::span<const uint8_t> bytes);
    bool in_configuration(std::span<const uint8_t> unit) const;
    bool sample_done();
    bool differ(std::string text);

    const Track* track_;
    std::optional<SampleCursor> samples_;
    MediaWindows& media_;
    size_t reader_;
    std::optional<Unit> pending_;
    Sample sample_;
    bool in_sample_ = false;
    uint64_t sample_read_ = 0;  // bytes of the sample taken
    // What the current sample holds.
    bool idr_ = false;
    bool intra_ = true;
    bool slice_ = false;
    uint64_t pictures_ = 0;  // source pictures so far
    std::optional<std::string> difference_;
};

}  // namespace mp4check
