/*
 * Checks one run of packets against the MP4: a video check, and per audio stream either a check of
 * kept frames or one of encoded frames, as media.encoded says. find_start locates where a packet's
 * picture, and for kept streams its audio frames, lie in the file, giving the start a Stretch is
 * built from. add feeds each packet's picture and frames to the checks, noting the first packet
 * where each finds a difference; stands_at tells whether the checks end where a given start
 * begins; finish closes the video and kept checks.
 */
#include "stretch.h"

#include <algorithm>
#include <span>

#include "writers.h"

namespace mp4check {

// A stream with neither check never differs.
bool Stretch::StreamCheck::differs() const {
    if (kept) return kept->difference().has_value();
    if (encoded) return encoded->difference().has_value();
    return false;
}

// windows_ is handed to the video check and each kept check, so their tracks read through one
// shared window.
Stretch::Stretch(const Media& media, const std::optional<StretchStart>& start)
    : media_(media),
      windows_(media.fd, media.size),
      video_(media.fd, media.size, *media.mp4, windows_, start ? start->video_sample : 0),
      streams_(media.streams()) {
    const Mp4File& mp4 = *media.mp4;
    // Streams beyond the file's audio tracks get no check.
    for (uint32_t n = 0; n < streams_.size() && n < mp4.audio.size(); ++n) {
        if (media.encoded)
            streams_[n].encoded.emplace(media.fd, media.size, mp4, mp4.audio[n], n, start.has_value());
        else
            streams_[n].kept.emplace(media.fd, media.size, mp4, mp4.audio[n], windows_, n, media.pmp.aac,
                                     media.pmp.rate, start ? start->kept[n] : std::nullopt);
    }
}

std::optional<StretchStart> Stretch::find_start(const Media& media, const quorvil::PacketFrames& frames) {
    const Mp4File& mp4 = *media.mp4;
    const std::span<const uint8_t> slice = VideoCheck::first_slice({frames.video(), frames.video_size()});
    if (slice.empty()) return std::nullopt;
    StretchStart start;
    start.packet = frames.index();
    const std::optional<VideoCheck::FoundSample> sample =
        VideoCheck::find_sample(media.fd, media.size, mp4, frames.index(), slice);
    if (!sample) return std::nullopt;
    start.video_sample = sample->number;
    start.kept.resize(media.streams());
    // Encoded streams need only the video sample; kept stays all empty.
    if (media.encoded) return start;
    // Each kept stream's frames in this packet, found in its track near the
    // picture's time (a packet's audio is about as far into the stream).
    std::vector<std::vector<std::span<const uint8_t>>> runs(media.streams());
    frames.audio_frames(media.streams(), [&](uint32_t s, const uint8_t* data, uint32_t length) {
        // Only frames frame_written accepts are looked for in the track.
        if (quorvil::frame_written(media.pmp.aac, length)) runs[s].emplace_back(data, length);
        return true;
    });
    // A zero timescale would divide by zero: no start.
    if (!mp4.video->timescale) return std::nullopt;
    const double seconds = static_cast<double>(sample->decode_time) / mp4.video->timescale;
    for (uint32_t n = 0; n < runs.size() && n < mp4.audio.size(); ++n) {
        const Track& track = mp4.audio[n];
        // Samples per second: 430 samples over 440320 ticks at 44100 give about 43.07, so 10 s
        // lands near sample 430; with no media duration the search starts at 0.
        const double per_second = track.media_duration ? static_cast<double>(track.sample_count) * track.timescale /
                                                             static_cast<double>(track.media_duration)
                                                       : 0;
        // Clamped so a picture past the track's end still searches within it.
        const uint64_t near = static_cast<uint64_t>(std::min(seconds * per_second, static_cast<double>(track.sample_count)));
        start.kept[n] = KeptAudioCheck::find_start(media.fd, media.size, mp4, track, media.pmp.aac, near, runs[n]);
        // One kept stream not found fails the whole start.
        if (!start.kept[n]) return std::nullopt;
    }
    return start;
}

void Stretch::add(const quorvil::PacketFrames& frames) {
    ++packets_;
    const uint32_t packet = frames.index();
    const std::span<const uint8_t> picture(frames.video(), frames.video_size());
    // video_packet_ takes the first packet whose picture the video check rejects; AT_END means
    // none yet.
    if (!picture.empty() && !video_.add(picture) && video_packet_ == AT_END) video_packet_ = packet;
    frames.audio_frames(streams_.size(), [&](uint32_t s, const uint8_t* data, uint32_t length) {
        StreamCheck& check = streams_[s];
        if (quorvil::frame_written(media_.pmp.aac, length) && !check.result.written) {
            check.result.written = true;
            check.result.first_packet = packet;
        }
        const std::span<const uint8_t> bytes(data, length);
        if (check.kept) check.kept->add(bytes);
        if (check.encoded) check.encoded->add(bytes);
        // Recorded once, at the first packet after which the stream's check differs.
        if (check.result.difference_packet == AT_END && check.differs()) check.result.difference_packet = packet;
        return true;
    });
}

bool Stretch::stands_at(const StretchStart& start) {
    const std::optional<uint64_t> sample = video_.boundary();
    // A difference found by the boundary with no packet recorded is charged to the start's packet.
    if (video_.difference() && video_packet_ == AT_END) video_packet_ = start.packet;
    if (sample != start.video_sample) return false;
    for (uint32_t n = 0; n < streams_.size(); ++n) {
        const StreamCheck& check = streams_[n];
        // A kept stream needs a found start and must stand at it; an encoded one only has to have
        // begun.
        if (check.kept && !(start.kept[n] && check.kept->stands_at(*start.kept[n]))) return false;
        if (check.encoded && !check.encoded->begun()) return false;
    }
    return true;
}

void Stretch::finish() {
    video_.finish();
    for (StreamCheck& check : streams_)
        if (check.kept) check.kept->finish();
}

}  // namespace mp4check
