/*
 * Compares an MP4 with its source PMP: opens both, reads the PMP header and the MP4's box tree,
 * runs the stretch checks over the source, then gathers each stream's results from the chain of
 * stretches into one Verdict. The first difference is the one at the earliest packet, with video
 * before audio and lower stream numbers first. Kept audio's frame and silent-frame counts are
 * summed over the stretches, and encoded audio's counts are added into the first stretch's check.
 * Fd closes the MP4 descriptor on every return path.
 */
#include "compare.h"

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "differences.h"
#include "file_io.h"
#include "packets.h"
#include "stretches.h"

namespace mp4check {

namespace {

constexpr size_t BOX_WINDOW = 64 * 1024;

// The first difference in the source's order: the packet where it shows,
// then video before audio, streams in order.
struct FirstDifference {
    uint64_t packet = AT_END;
    uint32_t rank = std::numeric_limits<uint32_t>::max();
    std::string text;
    void offer(uint64_t at, uint32_t r, const std::optional<std::string>& t) {
        // Only a present text is taken; at an equal packet the lower rank wins.
        if (t && (at < packet || (at == packet && r < rank))) {
            packet = at;
            rank = r;
            text = *t;
        }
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

Verdict compare_with_source(const std::string& pmp_path, const std::string& mp4_path, Audio audio,
                            uint32_t stretches) {
    Verdict verdict;
    quorvil::FileSource source(pmp_path, Stretches::SOURCE_READ_AHEAD);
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
    // Notes from the header reader are not printed; they only set source_failed.
    const quorvil::Printer note = [&source_failed](std::string_view) { source_failed = true; };
    const std::optional<quorvil::PmpStreams> pmp = quorvil::read_pmp_header(source, note);
    if (!pmp) {
        verdict.outcome = Verdict::Outcome::SourceUnreadable;
        return verdict;
    }

    ByteWindow boxes(mp4_fd.get(), mp4_size, BOX_WINDOW);
    const Mp4File mp4 = read_mp4(boxes);
    Media media;
    media.fd = mp4_fd.get();
    media.size = mp4_size;
    media.mp4 = &mp4;
    media.pmp = *pmp;
    // Only an MP3 source can have been encoded again.
    media.encoded = audio == Audio::EncodedAgain && !pmp->aac;

    if (stretches == 0) stretches = stretches_for(source.size());
    // A file without a video track is checked as a single stretch.
    Stretches checks(pmp_path, media, mp4.video ? stretches : 1);
    if (!checks.run_first(source)) {
        verdict.outcome = Verdict::Outcome::SourceUnreadable;
        return verdict;
    }
    const std::vector<Stretch*> chain = checks.chain();
    verdict.stretches = static_cast<uint32_t>(chain.size());
    uint64_t packets = 0;
    for (const Stretch* s : chain) packets += s->packets();
    if (packets == 0) {
        verdict.outcome = Verdict::Outcome::SourceUnreadable;
        return verdict;
    }

    // Only the last stretch can hold a difference: one handed over only
    // where it had none.
    Stretch& last = *chain.back();
    FirstDifference first;
    first.offer(last.video_packet(), 0, last.video_difference());
    // The streams judged: those the split writes bytes for, up to the first
    // it writes none for (where the conversion stops counting them).
    for (uint32_t n = 0; n < media.streams(); ++n) {
        // The first stretch that wrote bytes for stream n; with none, this stream and all later
        // ones are not judged.
        const auto written = std::find_if(chain.begin(), chain.end(), [n](const Stretch* s) { return s->stream(n).written; });
        if (written == chain.end()) break;
        if (KeptAudioCheck* kept = last.kept(n)) {
            uint64_t before = 0, silent = 0;
            for (Stretch* s : chain) {
                // Frames of the earlier stretches, so that the last stretch's difference is
                // numbered from the stream's start.
                if (s != &last) before += s->kept(n)->frames();
                silent += s->kept(n)->silent_frames();
            }
            kept->set_frames_before(before);
            first.offer(last.stream(n).difference_packet, 1 + n, kept->difference());
            verdict.silent_frames.push_back(silent);
        } else if (EncodedAudioCheck* encoded = chain.front()->encoded(n)) {
            // Later stretches only count frames; their counts go into the first stretch's check,
            // which holds the stream's first frame.
            for (auto s = chain.begin() + 1; s != chain.end(); ++s) encoded->add_later(*(*s)->encoded(n));
            encoded->finish();
            first.offer(AT_END, 1 + n, encoded->difference());
        } else {
            first.offer((*written)->stream(n).first_packet, 1 + n, audio_stream_missing(n));
        }
    }
    // The rank is checked as well because a difference found only at the end keeps packet AT_END
    // while taking a rank of 1+n.
    if (first.packet != AT_END || first.rank != std::numeric_limits<uint32_t>::max()) {
        verdict.outcome = Verdict::Outcome::Different;
        verdict.difference = first.text;
    }
    return verdict;
}

}  // namespace mp4check
