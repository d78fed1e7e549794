/*
 * Turns a PMP header and the file's size into a TWorkPlan, then sizes the work files from that
 * plan. WorkPlanOf fills more than FileSize only when the header was taken, and ReadWorkPlan reads
 * the header from the path first. EstimateWorkBytes sums in doubles and clamps the total to
 * between the file's size and 20 times it.
 */
#include "batch/WorkEstimate.h"

#include <algorithm>

#include "job/HeaderRate.h"

namespace tovrane {
namespace {

// Two channels of two bytes each, so one second at 44100 samples a second gives 176400 bytes.
constexpr uint64_t BYTES_PER_SAMPLE_FRAME = 4;  // 16-bit stereo
constexpr uint64_t MOST_TIMES_FILE = 20;

// A figure of bytes, kept far from what a uint64_t can hold.
uint64_t ToBytes(double bytes) { return static_cast<uint64_t>(std::clamp(bytes, 0.0, 0x1p62)); }

}  // namespace

TWorkPlan WorkPlanOf(const TPmpHeader& header, uint64_t fileSize) {
    TWorkPlan plan{.FileSize = fileSize};
    if (!header.taken()) return plan;
    const TRateFraction rate = HeaderRate(header);
    // Frames divided by frames a second: 3000 frames at 30000/1001 give about 100.1 seconds.
    plan.Duration = header.frame_count / (static_cast<double>(rate.Num) / static_cast<double>(rate.Den));
    plan.Mp3 = !header.aac;
    plan.Streams = static_cast<int>(header.tracks);
    plan.AudioRate = header.audio_rate;
    return plan;
}

TWorkPlan ReadWorkPlan(const std::string& P) {
    uint64_t size = 0;
    const TPmpHeader header = ReadPmpHeader(P, size);
    return WorkPlanOf(header, size);
}

uint64_t ExpectedWavBytes(const TWorkPlan& plan) {
    return ToBytes(plan.Duration * plan.AudioRate * BYTES_PER_SAMPLE_FRAME);
}

uint64_t ExpectedM4aBytes(const TWorkPlan& plan, int32_t audioBitrate) {
    return ToBytes(std::max(audioBitrate, 0) / 8.0 * plan.Duration);
}

uint64_t EstimateWorkBytes(const TWorkPlan& plan, int32_t audioBitrate) {
    // Doubles, so a damaged header's huge figures cannot wrap around.
    double total = 2.0 * static_cast<double>(plan.FileSize);
    if (plan.AudioEncodedAgain())
        total += plan.Streams * (static_cast<double>(ExpectedWavBytes(plan)) + ExpectedM4aBytes(plan, audioBitrate));
    // A 100 MB file is thus never estimated above 2000 MB, however long its header says it plays.
    const double most = static_cast<double>(plan.FileSize) * MOST_TIMES_FILE;
    return ToBytes(std::clamp(total, static_cast<double>(plan.FileSize), most));
}

}  // namespace tovrane
