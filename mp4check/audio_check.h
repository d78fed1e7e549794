#pragma once
// One audio stream of the source against its MP4 track. Kept audio: every
// sample is the source frame's bytes, the writer's silent frames standing
// for a stretch where the source has no frame. Audio encoded again: the
// length and the format only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "audio_formats.h"
#include "media_windows.h"
#include "mp4_file.h"
#include "samples.h"

namespace mp4check {

class KeptAudioCheck {
public:
    KeptAudioCheck(int fd, uint64_t file_size, const Mp4File& mp4, const Track& track, MediaWindows& media,
                   uint32_t stream, bool aac, uint32_t pmp_rate);
    // The next source frame as the split writes it (AAC without its ADTS header).
    void add(std::span<const uint8_t> frame);
    void finish();
    const std::optional<std::string>& difference() const { return difference_; }
    uint64_t silent_frames() const { return silent_; }

private:
    bool damaged(std::span<const uint8_t> frame);
    bool silent(const Sample& sample);
    void check_configuration();
    void differ(uint64_t frame);

    const Track& track_;
    SampleCursor samples_;
    MediaWindows& media_;
    size_t reader_;
    uint32_t stream_;
    bool aac_;
    uint32_t pmp_rate_;
    uint8_t channel_config_ = 2;        // AAC: as the split's ADTS headers say
    std::optional<Mp3Frame> first_mp3_;  // MP3: the track's kind of frame
    bool configured_ = false;
    bool silence_due_ = false;  // a damaged stretch awaits its silent frames
    uint64_t frames_ = 0;       // source frames so far
    uint64_t silent_ = 0;
    std::optional<std::string> difference_;
};

class EncodedAudioCheck {
public:
    EncodedAudioCheck(int fd, uint64_t file_size, const Mp4File& mp4, const Track& track, uint32_t stream);
    // The next MP3 frame of the source.
    void add(std::span<const uint8_t> frame);
    void finish();
    const std::optional<std::string>& difference() const { return difference_; }

private:
    const Mp4File& mp4_;
    const Track& track_;
    SampleCursor samples_;
    uint32_t stream_;
    std::optional<Mp3Frame> first_;
    uint64_t frames_ = 0;     // that carry sound
    uint32_t trimmed_ = 0;    // samples a decoder leaves out
    std::optional<std::string> difference_;
};

}  // namespace mp4check
