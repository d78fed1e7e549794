#include "compare.h"

#include <unistd.h>

#include <limits>
#include <memory>
#include <optional>

#include "audio_check.h"
#include "differences.h"
#include "file_io.h"
#include "packets.h"
#include "video_check.h"
#include "writers.h"

namespace mp4check {

namespace {

constexpr size_t BOX_WINDOW = 64 * 1024;
// Past a packet the source is read this far at once.
constexpr size_t SOURCE_READ_AHEAD = 128 * 1024;
constexpr uint64_t AT_END = std::numeric_limits<uint64_t>::max();

// The first difference in the source's order: the packet where it shows,
// then video before audio, streams in order.
struct FirstDifference {
    uint64_t packet = AT_END;
    uint32_t rank = std::numeric_limits<uint32_t>::max();
    std::string text;
    void offer(uint64_t at, uint32_t r, const std::optional<std::string>& t) {
        if (t && (at < packet || (at == packet && r < rank))) {
            packet = at;
            rank = r;
            text = *t;
        }
    }
};

// What one source stream is compared with; at most one of the checks.
struct StreamCheck {
    std::optional<KeptAudioCheck> kept;
    std::optional<EncodedAudioCheck> encoded;
    bool written = false;  // the split writes bytes for it
    uint64_t first_packet = AT_END;
    uint64_t difference_packet = AT_END;  // where its difference was found

    const std::optional<std::string>* difference() const {
        if (kept) return &kept->difference();
        if (encoded) return &encoded->difference();
        return nullptr;
    }
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Verdict compare_with_source(const std::string& pmp_path, const std::string& mp4_path, Audio audio) {
    Verdict verdict;
    quorvil::FileSource source(pmp_path, SOURCE_READ_AHEAD);
    if (!source.ok()) {
        verdict.outcome = Verdict::Outcome::SourceUnreadable;
        return verdict;
    }
    uint64_t mp4_size = 0;
    const Fd mp4_fd(quorvil::open_regular_file(mp4_path, mp4_size));
    if (mp4_fd.get() < 0) {
        verdict.outcome = Verdict::Outcome::Mp4Unreadable;
        return verdict;
    }

    bool source_failed = false;
    const quorvil::Printer note = [&source_failed](std::string_view) { source_failed = true; };
    const std::optional<quorvil::PmpStreams> pmp = quorvil::read_pmp_header(source, note);
    if (!pmp) {
        verdict.outcome = Verdict::Outcome::SourceUnreadable;
        return verdict;
    }

    ByteWindow boxes(mp4_fd.get(), mp4_size, BOX_WINDOW);
    const Mp4File mp4 = read_mp4(boxes);
    const bool encoded = audio == Audio::EncodedAgain && !pmp->aac;
    MediaWindows media(mp4_fd.get(), mp4_size);
    VideoCheck video(mp4_fd.get(), mp4_size, mp4, media);
    std::vector<StreamCheck> streams(pmp->tracks());
    for (uint32_t n = 0; n < streams.size() && n < mp4.audio.size(); ++n) {
        if (encoded)
            streams[n].encoded.emplace(mp4_fd.get(), mp4_size, mp4, mp4.audio[n], n);
        else
            streams[n].kept.emplace(mp4_fd.get(), mp4_size, mp4, mp4.audio[n], media, n, pmp->aac, pmp->rate);
    }

    FirstDifference first;
    uint64_t packet = 0;
    quorvil::read_packets(source, *pmp, note, [&](const quorvil::PacketFrames& frames) {
        const std::span<const uint8_t> picture(frames.video(), frames.video_size());
        if (!picture.empty() && !video.add(picture)) first.offer(packet, 0, video.difference());
        frames.audio_frames(streams.size(), [&](uint32_t s, const uint8_t* data, uint32_t length) {
            StreamCheck& check = streams[s];
            const bool written = pmp->aac ? quorvil::aac_frame_written(length) : quorvil::mp3_frame_written(length);
            if (written && !check.written) {
                check.written = true;
                check.first_packet = packet;
            }
            const std::span<const uint8_t> bytes(data, length);
            if (check.kept) check.kept->add(bytes);
            if (check.encoded) check.encoded->add(bytes);
            const std::optional<std::string>* d = check.difference();
            if (d && *d && check.difference_packet == AT_END) check.difference_packet = packet;
            return true;
        });
        ++packet;
        return true;
    });
    if (source_failed || packet == 0) {
        verdict.outcome = Verdict::Outcome::SourceUnreadable;
        return verdict;
    }

    video.finish();
    first.offer(AT_END, 0, video.difference());
    // The streams judged: those the split writes bytes for, up to the first
    // it writes none for (where the conversion stops counting them).
    for (uint32_t n = 0; n < streams.size() && streams[n].written; ++n) {
        StreamCheck& check = streams[n];
        if (!check.kept && !check.encoded) {
            first.offer(check.first_packet, 1 + n, audio_stream_missing(n));
            continue;
        }
        if (check.kept) check.kept->finish();
        if (check.encoded) check.encoded->finish();
        first.offer(check.difference_packet, 1 + n, *check.difference());
        if (check.kept) verdict.silent_frames.push_back(check.kept->silent_frames());
    }
    if (first.packet != AT_END || first.rank != std::numeric_limits<uint32_t>::max()) {
        verdict.outcome = Verdict::Outcome::Different;
        verdict.difference = first.text;
    }
    return verdict;
}

}  // namespace mp4check
