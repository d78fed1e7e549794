/*
 * Checks an MP4's audio track against the streams the split produced. KeptAudioCheck is fed the
 * stream's frames through add() in order. It compares each frame byte for byte with the track's
 * next sample, read through a shared MediaWindows reader. After a damaged frame it lets silent
 * samples be skipped, and it keeps the first differing frame number. find_start locates where a
 * run of frames begins near a given sample, so that a check can be built to start there.
 * EncodedAudioCheck covers MP3 streams that were re-encoded to AAC: it counts frames and then
 * compares format and duration.
 */
#include "audio_check.h"

#include <cmath>
#include <cstdlib>

#include "adts_rates.h"
#include "differences.h"
#include "writers.h"

namespace mp4check {

namespace {

constexpr unsigned ADTS_DEFAULT_INDEX = 3;  // the split's header for a rate it does not know
constexpr uint8_t OBJECT_AAC = 0x40;
constexpr uint8_t OBJECT_MPEG2_AUDIO = 0x69;
constexpr uint8_t OBJECT_MPEG1_AUDIO = 0x6B;
constexpr uint32_t AAC_LC = 2;
constexpr uint32_t AAC_FRAME_SAMPLES = 1024;

// Bitrate is left out, so frames of different bitrates count as the same kind.
bool same_kind(const Mp3Frame& a, const Mp3Frame& b) {
    return a.version == b.version && a.sample_rate == b.sample_rate && a.channels == b.channels;
}

}  // namespace

KeptAudioCheck::KeptAudioCheck(int fd, uint64_t file_size, const Mp4File& mp4, const Track& track,
                               MediaWindows& media, uint32_t stream, bool aac, uint32_t pmp_rate,
                               const std::optional<KeptAudioStart>& start)
    : track_(track),
      samples_(fd, file_size, track, mp4),
      media_(media),
      reader_(media.add_track()),
      stream_(stream),
      aac_(aac),
      pmp_rate_(pmp_rate) {
    // With a start, the configuration counts as already checked, the MP3 kind comes from the
    // start, and the cursor moves to the start sample.
    if (!start) return;
    configured_ = true;
    first_mp3_ = start->kind;
    samples_.skip(start->sample);
}

std::optional<std::string> KeptAudioCheck::difference() const {
    if (!difference_) return std::nullopt;
    return audio_frame_differs(stream_, frames_before_ + *difference_);
}

bool KeptAudioCheck::stands_at(const KeptAudioStart& start) const {
    // For MP3, both kinds must be known and match; AAC has no kind to compare.
    return !difference_ && !silence_due_ && configured_ && samples_.given() == start.sample &&
           (aac_ || (first_mp3_ && start.kind && same_kind(*first_mp3_, *start.kind)));
}

std::optional<KeptAudioStart> KeptAudioCheck::find_start(int fd, uint64_t file_size, const Mp4File& mp4,
                                                         const Track& track, bool aac, uint64_t near,
                                                         const std::vector<std::span<const uint8_t>>& run) {
    // Far enough for the audio's lead on the video in any muxer's packets.
    constexpr uint64_t REACH = 64;
    if (run.empty()) return std::nullopt;
    KeptAudioStart start;
    if (!aac) {
        // The run's first frame must parse as MP3, or there is no start.
        start.kind = mp3_frame(run[0].data(), run[0].size());
        if (!start.kind) return std::nullopt;
    }
    SampleCursor samples(fd, file_size, track, mp4);
    ByteWindow bytes(fd, file_size, 64 * 1024);
    // Example: near 100 scans from sample 36 while fewer than 164 plus the run's length have been
    // given; near below 64 starts at 0.
    const uint64_t from = near > REACH ? near - REACH : 0;
    std::vector<Sample> last;  // the run's length of samples, ending at the newest
    std::optional<uint64_t> found;
    const auto distance = [near](uint64_t n) { return n > near ? n - near : near - n; };
    if (!samples.skip(std::min(from, track.sample_count))) return std::nullopt;
    Sample sample;
    while (samples.given() < near + REACH + run.size() && samples.next(sample) == SampleCursor::Step::Sample) {
        last.push_back(sample);
        if (last.size() > run.size()) last.erase(last.begin());
        if (last.size() < run.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < run.size(); ++i)
            same = last[i].size == run[i].size() && bytes.equals(last[i].offset, run[i].data(), run[i].size());
        // Example: after 10 samples, a run of 3 starts at sample 7.
        const uint64_t first = samples.given() - run.size();
        // The match nearest to near wins; on a tie the earlier one stays, since the test is
        // strict.
        if (same && (!found || distance(first) < distance(*found))) found = first;
    }
    if (!found) return std::nullopt;
    start.sample = *found;
    return start;
}

void KeptAudioCheck::differ(uint64_t frame) {
    if (!difference_) difference_ = frame;
    // Keeps only the first frame number and releases the reader.
    media_.done(reader_);
}

// Where the writer's frame reader finds no frame: an AAC frame of no bytes,
// or bytes that are no Layer III frame of the track's kind.
bool KeptAudioCheck::damaged(std::span<const uint8_t> frame) {
    if (aac_) return frame.empty();
    const std::optional<Mp3Frame> f = mp3_frame(frame.data(), frame.size());
    // A size mismatch or a change of kind counts as damage; the first good frame sets the kind.
    if (!f || f->size != frame.size() || (first_mp3_ && !same_kind(*f, *first_mp3_))) return true;
    if (!first_mp3_) first_mp3_ = f;
    return false;
}

bool KeptAudioCheck::silent(const Sample& sample) {
    // A sample larger than the windows' capacity, or a short view, counts as not silent, which
    // ends the skipping.
    if (sample.size > media_.capacity()) return false;
    const std::span<const uint8_t> bytes = media_.view(reader_, sample.offset, sample.size);
    if (bytes.size() != sample.size) return false;
    return aac_ ? silent_aac_frame(bytes.data(), bytes.size()) : silent_mp3_frame(bytes.data(), bytes.size());
}

// The sample entry against the first frame: AAC LC at the rate of the
// split's ADTS headers with the first frame's channels, or MPEG audio at
// the frame's rate.
void KeptAudioCheck::check_configuration() {
    // Set first, so the configuration is checked only once, on the first undamaged frame.
    configured_ = true;
    const AudioConfig& audio = track_.audio;
    bool ok = track_.entry_type == fourcc("mp4a") && audio.has_esds;
    if (ok && aac_) {
        const std::optional<AacConfig> config = aac_config(audio.decoder_specific);
        const unsigned index = bytes::adts_rate_index(pmp_rate_).value_or(ADTS_DEFAULT_INDEX);
        ok = audio.object_type == OBJECT_AAC && config && config->object_type == AAC_LC &&
             config->sample_rate == bytes::ADTS_RATES[index] && config->channel_config == channel_config_;
    } else if (ok) {
        // damaged() has already set first_mp3_ for this frame, so it is present here.
        const Mp3Frame& f = *first_mp3_;
        ok = (audio.object_type == OBJECT_MPEG1_AUDIO || audio.object_type == OBJECT_MPEG2_AUDIO) &&
             audio.sample_rate == f.sample_rate && audio.channels == f.channels;
    }
    // frames_ already includes this frame, so the difference is reported at it, counted from 1.
    if (!ok) differ(frames_);
}

void KeptAudioCheck::add(std::span<const uint8_t> frame) {
    // What the split leaves out is no frame of the stream.
    const uint32_t length = static_cast<uint32_t>(frame.size());
    if (!quorvil::frame_written(aac_, length)) return;
    ++frames_;
    if (difference_) return;
    // A damaged frame uses up no sample, and the samples after it may be silent filler.
    if (damaged(frame)) {
        silence_due_ = true;
        return;
    }
    // The previous channel configuration is passed in along with the frame's bytes.
    if (aac_) channel_config_ = quorvil::aac_channel_config(frame.data(), static_cast<uint32_t>(frame.size()), channel_config_);
    if (!configured_) check_configuration();
    for (;;) {
        Sample sample;
        if (samples_.next(sample) != SampleCursor::Step::Sample) return differ(frames_);
        if (sample.size == frame.size() && media_.equals(reader_, sample.offset, frame.data(), frame.size())) break;
        // Example: frame 5 was damaged, and frame 6 meets a silent sample and then its own bytes,
        // so silent_ goes up by one and the frames match.
        if (!silence_due_ || !silent(sample)) return differ(frames_);
        ++silent_;
    }
    // A match ends the allowance for silence.
    silence_due_ = false;
}

void KeptAudioCheck::finish() {
    if (difference_) return;
    // Releases the reader on every return path.
    struct Done {
        MediaWindows& media;
        size_t reader;
        ~Done() { media.done(reader); }
    } done{media_, reader_};
    Sample sample;
    for (SampleCursor::Step step; (step = samples_.next(sample)) != SampleCursor::Step::End;) {
        // Leftover samples are allowed only if they are silent after a trailing damaged frame;
        // otherwise the difference is the frame past the last one.
        if (step == SampleCursor::Step::Broken || !silence_due_ || !silent(sample)) return differ(frames_ + 1);
        ++silent_;
    }
}

EncodedAudioCheck::EncodedAudioCheck(int fd, uint64_t file_size, const Mp4File& mp4, const Track& track,
                                     uint32_t stream, bool later)
    : mp4_(mp4), track_(track), samples_(fd, file_size, track, mp4), stream_(stream), later_(later) {}

void EncodedAudioCheck::add(std::span<const uint8_t> frame) {
    if (!quorvil::mp3_frame_written(static_cast<uint32_t>(frame.size()))) return;
    // For a first stream, an info frame at the start gives the trimming and is not counted; later
    // streams skip this. first_ comes from the first frame that parses.
    if (!first_ && !later_) {
        if (const std::optional<Mp3InfoFrame> info = mp3_info_frame(frame.data(), frame.size())) {
            trimmed_ = info->trimmed;
            first_ = mp3_frame(frame.data(), frame.size());
            return;
        }
        first_ = mp3_frame(frame.data(), frame.size());
    }
    ++frames_;
}

void EncodedAudioCheck::finish() {
    // Every sample in the file and an mdat; the media's length from them.
    Sample sample;
    uint64_t count = 0;
    SampleCursor::Step step;
    while ((step = samples_.next(sample)) == SampleCursor::Step::Sample) ++count;
    if (step == SampleCursor::Step::Broken) {
        // A broken sample table is reported at the sample after the last good one.
        difference_ = audio_frame_differs(stream_, count + 1);
        return;
    }
    // The rate is 0 only without a first frame, and format_ok is then false, so there is no
    // division by it.
    const uint32_t rate = first_ ? first_->sample_rate : 0;
    const std::optional<AacConfig> config = aac_config(track_.audio.decoder_specific);
    const bool format_ok = first_ && track_.entry_type == fourcc("mp4a") && track_.audio.has_esds &&
                           track_.audio.object_type == OBJECT_AAC && config && config->object_type == AAC_LC &&
                           config->sample_rate == rate && config->channel_config == first_->channels;
    if (!format_ok) {
        difference_ = audio_frame_differs(stream_, 1);
        return;
    }
    // The length after the edit list, in seconds, against the MP3 frames'
    // as a decoder gives them.
    const double samples = static_cast<double>(frames_) * first_->samples;
    // Example: 100 frames of 1152 samples with 1105 trimmed gives 114095 / 44100, about 2.587 s.
    const double source = (samples > trimmed_ ? samples - trimmed_ : 0) / rate;
    double encoded = 0;
    // The edit list's duration in movie time is used first, then the media duration; with neither
    // the length stays 0.
    if (track_.edited_duration && mp4_.movie_timescale)
        encoded = static_cast<double>(*track_.edited_duration) / mp4_.movie_timescale;
    else if (track_.timescale)
        encoded = static_cast<double>(track_.media_duration) / track_.timescale;
    // Two AAC frames: at 44100 Hz, 2048 / 44100 is about 0.046 s.
    const double slack = 2.0 * AAC_FRAME_SAMPLES / rate;
    if (std::fabs(encoded - source) > slack) {
        const double shorter = std::min(encoded, source);
        // Example: 2.5 s at 44100 Hz gives 110250 / 1024, which truncates to 107, so frame 108 is
        // reported.
        difference_ = audio_frame_differs(stream_, static_cast<uint64_t>(shorter * rate / AAC_FRAME_SAMPLES) + 1);
    }
}

}  // namespace mp4check
