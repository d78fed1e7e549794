/*
 * Encodes a WAV file into one track, either in a single pass or in planned segments running on
 * threads. Each SegmentEncoder shifts its packets onto the timeline of the whole stream and keeps
 * only those whose packet index falls inside its segment. In the threaded path each segment
 * buffers its kept packets, and every thread is joined before anything is written. Any stored
 * error is then rethrown, and the packets go to the output segment by segment. Because the kept
 * ranges adjoin, the output receives the packets in order. The header is written before the plan
 * is made, and with no sample count.
 */
#include "wav_encode.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "aac_encoder.h"
#include "segment_plan.h"
#include "tool_error.h"
#include "wav_reader.h"

namespace outside {
namespace {

// Tests build the tool without pre-roll, to hear its seams.
#ifdef NERO_PREROLL_PACKETS
constexpr int64_t PREROLL = NERO_PREROLL_PACKETS;
#else
constexpr int64_t PREROLL = PREROLL_PACKETS;
#endif

// One segment's encoder: its packets at their times in the whole stream,
// those outside the segment dropped.
class SegmentEncoder {
public:
    // The sink captures this. The object is never copied or moved, because it lives as a local or
    // behind unique_ptr.
    SegmentEncoder(const WavReader& wav, int64_t bit_rate)
        : encoder_(wav.sample_rate(), wav.channels(), bit_rate, [this](AVPacket* packet) { take(packet); }) {}

    const AacEncoder& encoder() const { return encoder_; }

    // Feeds the segment's samples from WAV, handing the packets kept to SINK;
    // gives up early once STOP is set.
    void run(WavReader& wav, const Segment& segment, const PacketSink& sink, const std::atomic<bool>& stop) {
        // Stored for take(), which runs inside encode() and finish().
        segment_ = segment;
        sink_ = sink;
        if (segment.feed_first > 0)
            wav.seek(segment.feed_first);
        Planes planes;
        int64_t fed = segment.feed_first;
        // The loop ends when another segment has failed, when feed_end is reached, or when the
        // file ends.
        while (!stop && (!segment.feed_end || fed < *segment.feed_end) && wav.next(planes)) {
            // The block that crosses feed_end is cut, so that exactly feed_end less feed_first
            // samples are fed. With fed at 9500, feed_end at 10000 and a block of 1024, each plane
            // keeps 500 samples.
            if (segment.feed_end && fed + static_cast<int64_t>(planes.front().size()) > *segment.feed_end)
                for (std::vector<float>& plane : planes)
                    plane.resize(static_cast<size_t>(*segment.feed_end - fed));
            fed += static_cast<int64_t>(planes.front().size());
            encoder_.encode(planes);
        }
        // A stopped encoder is not drained; the run as a whole throws later.
        if (stop)
            return;
        if (segment.feed_end && fed < *segment.feed_end)
            throw ToolError("the WAV file ends before the length its header gives");
        // With no samples, finish() is skipped and no packet is produced; the single-segment path
        // reports this as an empty input.
        if (encoder_.samples() == 0)
            return;
        encoder_.finish();
    }

private:
    void take(AVPacket* packet) {
        // The encoder counts its timestamps from the segment's first fed sample, so adding
        // feed_first gives times in the whole stream.
        packet->pts += segment_.feed_first;
        packet->dts += segment_.feed_first;
        // Packet k starts at k * frame_size less the priming, which gives its index. For example,
        // with frame size 1024 and priming 1024, pts 4096 gives (4096 + 1024) / 1024 = 5.
        const int64_t index = (packet->pts + encoder_.priming()) / encoder_.frame_size();
        if (index >= segment_.keep_first && (!segment_.keep_end || index < *segment_.keep_end))
            sink_(packet);
    }

    AacEncoder encoder_;
    Segment segment_;
    PacketSink sink_;
};

// The packets of one segment, kept until the segments before it are written.
using PacketList = std::vector<Packet>;

void keep(PacketList& list, AVPacket* packet) {
    Packet copy = make_packet();
    // Moving the reference leaves the encoder's packet empty for reuse.
    av_packet_move_ref(copy.get(), packet);
    list.push_back(std::move(copy));
}

struct SegmentRun {
    std::unique_ptr<WavReader> own_reader;  // for all but the first segment
    std::unique_ptr<SegmentEncoder> encoder;
    PacketList packets;
    std::exception_ptr error;
};

}  // namespace

void encode_wav(WavReader& wav, const std::string& in, int64_t bit_rate, int threads, Mp4Output& output) {
    // Built before the plan is made, because the plan needs this encoder's frame size.
    SegmentEncoder first(wav, bit_rate);
    AVStream* stream = output.add_stream();
    first.encoder().describe(stream);
    output.write_header();
    const auto write = [&](AVPacket* packet) {
        packet->stream_index = stream->index;
        output.write(packet);
    };
    const std::vector<Segment> segments = plan_segments(wav.sample_count(), threads, first.encoder().frame_size(), PREROLL);
    const std::atomic<bool> never{false};
    // A single segment encodes straight into the output, with no buffering and no threads.
    if (segments.size() == 1) {
        first.run(wav, segments.front(), write, never);
        if (first.encoder().samples() == 0)
            throw ToolError(quoted(in) + " holds no samples");
        return;
    }

    // runs[0] holds no reader and no encoder; it uses wav and first.
    std::vector<SegmentRun> runs(segments.size());
    // The readers are opened on this thread, so a file that cannot be reopened throws before any
    // thread starts.
    for (size_t i = 1; i < runs.size(); ++i) {
        runs[i].own_reader = std::make_unique<WavReader>(in);
        runs[i].encoder = std::make_unique<SegmentEncoder>(*runs[i].own_reader, bit_rate);
    }
    std::atomic<bool> failed{false};
    {
        // Each jthread is joined when this vector is destroyed at the end of the block.
        std::vector<std::jthread> workers;
        // A thread that cannot start stops those started; each is joined here.
        const auto start = [&](auto&& body) {
            try {
                workers.emplace_back(body);
            } catch (...) {
                // Setting failed makes the workers already started stop at their next block; the
                // exception then leaves through the joining destructors.
                failed = true;
                throw;
            }
        };
        for (size_t i = 0; i < runs.size(); ++i)
            start([&, i] {
                SegmentRun& run = runs[i];
                try {
#ifdef NERO_FAILING_SEGMENT  // tests: one segment's failure
                    if (i == NERO_FAILING_SEGMENT)
                        throw ToolError("cannot encode segment " + std::to_string(i));
#endif
                    SegmentEncoder& encoder = i == 0 ? first : *run.encoder;
                    // Each worker writes only to its own run, so the runs need no lock.
                    encoder.run(i == 0 ? wav : *run.own_reader, segments[i],
                                [&](AVPacket* packet) { keep(run.packets, packet); }, failed);
                } catch (...) {
                    run.error = std::current_exception();
                    failed = true;
                }
            });
    }
    // Threads that stopped because of another's failure return normally and store nothing, so the
    // error rethrown is the failure with the lowest segment index.
    for (SegmentRun& run : runs)
        if (run.error)
            std::rethrow_exception(run.error);
    for (SegmentRun& run : runs) {
        for (Packet& packet : run.packets)
            write(packet.get());
        // Each segment's packets are freed as soon as they have been written.
        run.packets.clear();
    }
}

}  // namespace outside
