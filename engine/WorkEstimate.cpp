/*
 * Estimates, from a PMP file's size and header, how many bytes converting it writes. ReadWorkPlan
 * opens the name only as a regular file and, when the header magic matches, takes the duration,
 * audio format, stream count and audio rate. EstimateWorkBytes combines these with the audio
 * bitrate into a figure bounded by the file size and twenty times it.
 */
#include "WorkEstimate.h"

#include <algorithm>
#include <unistd.h>

#include "HeaderRate.h"
#include "SourceFile.h"
#include "pmp.h"

namespace tovrane {
namespace {

namespace pmp = quorvil::pmp;

constexpr double DEFAULT_RATE = 24000.0 / 1001.0;  // DEFAULT_FRAME_RATE
constexpr uint64_t BYTES_PER_SAMPLE_FRAME = 4;  // 16-bit stereo
constexpr uint64_t MOST_TIMES_FILE = 20;

// Frames a second that the header declares, as the multiplexer would take them.
double HeaderRate(const unsigned char* header) {
    const std::optional<TRateFraction> rate = HeaderRateFraction(header);
    return rate ? static_cast<double>(rate->Num) / static_cast<double>(rate->Den) : DEFAULT_RATE;
}

// A figure of bytes, kept far from what a uint64_t can hold.
uint64_t ToBytes(double bytes) { return static_cast<uint64_t>(std::clamp(bytes, 0.0, 0x1p62)); }

}  // namespace

TWorkPlan ReadWorkPlan(const std::string& P) {
    TWorkPlan plan;
    const int fd = OpenSourceFile(P, plan.FileSize);
    // A name that does not open as a regular file returns the plan as default-constructed.
    if (fd < 0) return plan;
    unsigned char header[pmp::HEADER_SIZE];
    if (ReadAt(fd, 0, header, sizeof header) && pmp::rd32(header + pmp::OFF_MAGIC) == pmp::MAGIC) {
        // Example: 2400 frames at 24000/1001 frames a second give about 100.1 seconds.
        plan.Duration = pmp::rd32(header + pmp::OFF_FRAME_COUNT) / HeaderRate(header);
        plan.Mp3 = pmp::rd32(header + pmp::OFF_AUDIO_FORMAT) == 0;
        // Capped at MAX_TRACKS so a damaged count cannot multiply the audio figures.
        plan.Streams = static_cast<int>(std::min(pmp::rd32(header + pmp::OFF_AUDIO_STREAM_COUNT), pmp::MAX_TRACKS));
        plan.AudioRate = pmp::rd32(header + pmp::OFF_AUDIO_RATE);
    }
    close(fd);
    return plan;
}

uint64_t ExpectedWavBytes(const TWorkPlan& plan) {
    return ToBytes(plan.Duration * plan.AudioRate * BYTES_PER_SAMPLE_FRAME);
}

uint64_t ExpectedM4aBytes(const TWorkPlan& plan, int32_t audioBitrate) {
    // A negative bitrate counts as zero; bits a second over eight give bytes a second.
    return ToBytes(std::max(audioBitrate, 0) / 8.0 * plan.Duration);
}

uint64_t EstimateWorkBytes(const TWorkPlan& plan, int32_t audioBitrate) {
    // Doubles, so a damaged header's huge figures cannot wrap around.
    double total = 2.0 * static_cast<double>(plan.FileSize);
    // Only MP3 audio that is not kept adds, for each stream, a WAV and an M4A of the whole
    // duration.
    if (plan.Mp3 && !plan.KeepMp3)
        total += plan.Streams * (static_cast<double>(ExpectedWavBytes(plan)) + ExpectedM4aBytes(plan, audioBitrate));
    const double most = static_cast<double>(plan.FileSize) * MOST_TIMES_FILE;
    // Example: a 100 MB file with no audio work gives 200 MB; any result lies between 100 MB and
    // 2000 MB.
    return ToBytes(std::clamp(total, static_cast<double>(plan.FileSize), most));
}

}  // namespace tovrane
