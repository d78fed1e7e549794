#pragma once
// The checks of one stretch of the source's packets against the MP4: the
// video and each audio stream, from the file's start or from the place a
// later stretch begins at. Standard library and POSIX only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio_check.h"
#include "media_windows.h"
#include "mp4_file.h"
#include "packets.h"
#include "video_check.h"

namespace mp4check {

// What every stretch's checks read.
struct Media {
    int fd = -1;
    uint64_t size = 0;
    const Mp4File* mp4 = nullptr;
    quorvil::PmpStreams pmp;
    bool encoded = false;  // MP3 encoded again
    // The source streams compared (those the split writes out).
    uint32_t streams() const { return pmp.tracks(); }
};

// Where a later stretch's checks begin.
struct StretchStart {
    uint32_t packet = 0;  // in the index
    uint64_t video_sample = 0;
    std::vector<std::optional<KeptAudioStart>> kept;  // per stream
};

constexpr uint64_t AT_END = UINT64_MAX;

class Stretch {
public:
    // From the file's start, or from `start`.
    Stretch(const Media& media, const std::optional<StretchStart>& start = {});
    Stretch(const Stretch&) = delete;
    Stretch& operator=(const Stretch&) = delete;

    // Where a later stretch whose first packet is `frames` would begin; none
    // when that packet cannot begin one (no slice, no audio frames, or no
    // such place in the MP4).
    static std::optional<StretchStart> find_start(const Media& media, const quorvil::PacketFrames& frames);

    void add(const quorvil::PacketFrames& frames);
    // Whether the checks, before the packet `start` begins with, stand where
    // that later stretch's begin; the video's last sample is judged as the
    // next picture would judge it.
    bool stands_at(const StretchStart& start);
    // After the file's last packet.
    void finish();

    // The results, for the verdict.
    struct Stream {
        bool written = false;  // the split writes bytes for it
        uint64_t first_packet = AT_END;
        uint64_t difference_packet = AT_END;  // where its difference was found
    };
    const std::optional<std::string>& video_difference() const { return video_.difference(); }
    uint64_t video_packet() const { return video_packet_; }
    uint64_t packets() const { return packets_; }
    const Stream& stream(uint32_t n) const { return streams_[n].result; }
    KeptAudioCheck* kept(uint32_t n) { return streams_[n].kept ? &*streams_[n].kept : nullptr; }
    EncodedAudioCheck* encoded(uint32_t n) { return streams_[n].encoded ? &*streams_[n].encoded : nullptr; }

private:
    // What one source stream is compared with; at most one of the checks.
    struct StreamCheck {
        std::optional<KeptAudioCheck> kept;
        std::optional<EncodedAudioCheck> encoded;
        Stream result;
        bool differs() const;
    };

    const Media& media_;
    MediaWindows windows_;
    VideoCheck video_;
    uint64_t video_packet_ = AT_END;  // where the video's difference was found
    uint64_t packets_ = 0;
    std::vector<StreamCheck> streams_;
};

}  // namespace mp4check
