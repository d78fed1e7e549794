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
    // `track` none: the MP4 has no H.264 track.
    VideoCheck(int fd, uint64_t file_size, const Mp4File& mp4, MediaWindows& media);

    // The next source picture's bytes as the packet holds them (Annex B).
    // The split leaves out its SEI and delimiter units, which are not
    // compared either, and splits the rest at the same start codes, so the
    // units compared are those it writes. False once a difference is found.
    bool add(std::span<const uint8_t> frame);
    // After the last source picture.
    void finish();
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
