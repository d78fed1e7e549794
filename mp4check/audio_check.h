#pragma once
// One audio stream of the source against its MP4 track. Kept audio: every
// sample is the source frame's bytes, the writer's silent frames standing
// for a stretch where the source has no frame. Audio encoded again: the
// length and the format only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio_formats.h"
#include "media_windows.h"
#include "mp4_file.h"
#include "samples.h"

namespace mp4check {

// Where the check of a later stretch of the source begins: at this sample,
// the track's sample entry already judged, and for MP3 the kind of frame
// the stream has.
struct KeptAudioStart {
    uint64_t sample = 0;
    std::optional<Mp3Frame> kind;
};

class KeptAudioCheck {
public:
    KeptAudioCheck(int fd, uint64_t file_size, const Mp4File& mp4, const Track& track, MediaWindows& media,
                   uint32_t stream, bool aac, uint32_t pmp_rate, const std::optional<KeptAudioStart>& start = {});
    // The next source frame as the split writes it (AAC without its ADTS header).
    void add(std::span<const uint8_t> frame);
    void finish();
    std::optional<std::string> difference() const;
    uint64_t silent_frames() const { return silent_; }
    // Source frames taken, and those of the stretches before this one.
    uint64_t frames() const { return frames_; }
    void set_frames_before(uint64_t frames) { frames_before_ = frames; }
    // Whether the check stands where a later stretch's begins, between two
    // frames with no damaged stretch pending.
    bool stands_at(const KeptAudioStart& start) const;
    // Where the frames `run` (the first frames of a stretch, as add takes
    // them) lie in the track: the nearest such place to sample `near`.
    static std::optional<KeptAudioStart> find_start(int fd, uint64_t file_size, const Mp4File& mp4,
                                                    const Track& track, bool aac, uint64_t near,
                                                    const std::vector<std::span<const uint8_t>>& run);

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
    uint64_t frames_before_ = 0;
    std::optional<uint64_t> difference_;  // the frame, of this stretch's count
};

class EncodedAudioCheck {
public:
    // `later`: the check of a later stretch of the source, which only
    // counts its frames for the first stretch's check.
    EncodedAudioCheck(int fd, uint64_t file_size, const Mp4File& mp4, const Track& track, uint32_t stream,
                      bool later = false);
    // The next MP3 frame of the source.
    void add(std::span<const uint8_t> frame);
    // After the last frame: the later stretches' frames counted in.
    void finish();
    // Whether the stream's first frame has come (in a later stretch, as the
    // one before found): the next stretch's frames are then all frames with
    // sound.
    bool begun() const { return later_ || first_.has_value(); }
    void add_later(const EncodedAudioCheck& later) { frames_ += later.frames_; }
    const std::optional<std::string>& difference() const { return difference_; }

private:
    const Mp4File& mp4_;
    const Track& track_;
    SampleCursor samples_;
    uint32_t stream_;
    bool later_;
    std::optional<Mp3Frame> first_;
    uint64_t frames_ = 0;     // that carry sound
    uint32_t trimmed_ = 0;    // samples a decoder leaves out
    std::optional<std::string> difference_;
};

}  // namespace mp4check
