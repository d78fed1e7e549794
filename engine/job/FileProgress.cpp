#include "job/FileProgress.h"

#include <algorithm>

#include "files/FileTests.h"
#include "files/Paths.h"
#include "work_files.h"

namespace tovrane {
namespace {

// Nominal throughputs of the tools, measured on a 10-minute PMP (480x272
// H.264 at 1.33 Mbit/s, one 128 kbit/s 44.1 kHz stereo MP3 stream, 110 MB)
// on 8 shared CPUs, medians of 3 to 5 runs:
//   Quorvil           110 MB split in 0.11 s (0.26 s on its first run)
//   lame --decode     105.8 MB of WAV in 2.4 to 3.2 s
//   neroAacEnc_SSE2   105.8 MB of WAV encoded at 128 kbit/s in 20.9 s
//   MP4Box            110.6 MB of MP4 in 0.47 s, of which 0.1 s counting
//                     (111 MB in 0.38 s for the same file with AAC audio)
// With these the whole MP3 file's share rose by 0.03 to 0.04 a second
// throughout its 30 s, polled every 250 ms.
// Bytes a second: of the PMP file, of WAV written, of WAV read, of MP4 written.
constexpr double SPLIT_BYTES_PER_SECOND = 800e6;
constexpr double DECODE_BYTES_PER_SECOND = 38e6;
constexpr double ENCODE_BYTES_PER_SECOND = 5e6;
constexpr double MUX_BYTES_PER_SECOND = 250e6;

// A stage expected to take less, or nothing known, still weighs this much.
constexpr double LEAST_STAGE_SECONDS = 0.1;
// Outputs unchanged this long count as stalled: the stage's clock moves it on.
constexpr auto STALL = std::chrono::seconds(1);
// The clock alone never takes a stage further than this share of it.
constexpr double CLOCK_SHARE_LIMIT = 0.95;

double WeightSeconds(const TStagePlan& plan) { return std::max(plan.ExpectedSeconds, LEAST_STAGE_SECONDS); }

double Seconds(uint64_t bytes, double bytesPerSecond) { return static_cast<double>(bytes) / bytesPerSecond; }

}  // namespace

std::vector<TStagePlan> FileStagePlan(const std::string& P, const TWorkPlan& plan, int32_t audioBitrate) {
    namespace work_files = quorvil::work_files;
    const char* extension = plan.Mp3 ? work_files::MP3 : work_files::AAC;
    TStagePlan split{{TStage::Split}, {VideoPath(P)}, plan.FileSize, Seconds(plan.FileSize, SPLIT_BYTES_PER_SECOND)};
    for (int n = 0; n < plan.Streams; ++n) split.Outputs.push_back(StreamPath(P, n, extension));
    std::vector<TStagePlan> stages = {split};

    if (plan.AudioEncodedAgain()) {
        const uint64_t wav = ExpectedWavBytes(plan);
        for (int n = 0; n < plan.Streams; ++n) {
            const std::string m4a = StreamPath(P, n, work_files::M4A);
            stages.push_back({{TStage::Decode, n}, {StreamPath(P, n, work_files::WAV)}, wav,
                              Seconds(wav, DECODE_BYTES_PER_SECOND)});
            stages.push_back({{TStage::Encode, n}, {m4a, PartPath(m4a)}, ExpectedM4aBytes(plan, audioBitrate),
                              Seconds(wav, ENCODE_BYTES_PER_SECOND)});
        }
    }

    // The MP4 holds about what the split wrote; Expect tells better once its inputs are there.
    const std::string mux = MuxPath(P);
    stages.push_back({{TStage::Mux}, {mux, PartPath(mux)}, plan.FileSize, Seconds(plan.FileSize, MUX_BYTES_PER_SECOND)});
    return stages;
}

TFileProgress::TFileProgress(std::vector<TStagePlan> stages, int folderFd, std::function<TClock::time_point()> now)
    : folderFd_(folderFd), now_(std::move(now)) {
    Replan(std::move(stages));
}

void TFileProgress::Replan(std::vector<TStagePlan> stages) {
    const std::lock_guard lock(mutex_);
    std::vector<TRunStage> planned;
    for (auto& plan : stages) {
        TRunStage stage;
        if (const TRunStage* earlier = Find(plan.Id)) stage = *earlier;
        stage.Plan = std::move(plan);
        planned.push_back(std::move(stage));
    }
    stages_ = std::move(planned);
}

void TFileProgress::Begin(TStageId id) {
    const std::lock_guard lock(mutex_);
    TRunStage* stage = Find(id);
    if (!stage || stage->Begun) return;
    stage->Begun = true;
    stage->Start = stage->LastGrowth = now_();
}

void TFileProgress::End(TStageId id) {
    const std::lock_guard lock(mutex_);
    if (TRunStage* stage = Find(id)) {
        stage->Ended = true;
        stage->Share = 1;
    }
}

void TFileProgress::Expect(TStageId id, uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    if (TRunStage* stage = Find(id)) stage->Plan.ExpectedBytes = bytes;
}

uint64_t TFileProgress::StillNeeded(TStageId id) {
    const std::lock_guard lock(mutex_);
    const TRunStage* stage = Find(id);
    if (!stage) return 0;
    const uint64_t now = Measure(*stage);
    return stage->Plan.ExpectedBytes > now ? stage->Plan.ExpectedBytes - now : 0;
}

uint64_t TFileProgress::WrittenBytes() {
    const std::lock_guard lock(mutex_);
    uint64_t total = 0;
    for (const TRunStage& stage : stages_) total += TotalFileSizeAt(folderFd_, stage.Plan.Outputs);
    return total;
}

double TFileProgress::Poll() {
    const std::lock_guard lock(mutex_);
    const TClock::time_point now = now_();
    double done = 0;
    double total = 0;
    bool allEnded = !stages_.empty();
    for (TRunStage& stage : stages_) {
        if (stage.Begun && !stage.Ended) stage.Share = std::max(stage.Share, RunningShare(stage, now));
        allEnded = allEnded && stage.Ended;
        const double weight = WeightSeconds(stage.Plan);
        done += weight * stage.Share;
        total += weight;
    }
    // Exactly whole once every stage is done, whatever the rounding of the sum.
    const double fraction = allEnded ? 1.0 : done / std::max(total, LEAST_STAGE_SECONDS);
    shown_ = std::max(shown_, std::min(fraction, 1.0));
    return shown_;
}

TFileProgress::TRunStage* TFileProgress::Find(TStageId id) {
    const auto stage = std::find_if(stages_.begin(), stages_.end(), [&](const TRunStage& s) { return s.Plan.Id == id; });
    return stage == stages_.end() ? nullptr : &*stage;
}

uint64_t TFileProgress::Measure(const TRunStage& stage) const {
    return TotalFileSizeAt(folderFd_, stage.Plan.Outputs);
}

double TFileProgress::RunningShare(TRunStage& stage, TClock::time_point now) {
    const uint64_t bytes = Measure(stage);
    if (bytes != stage.LastBytes) {
        stage.LastBytes = bytes;
        stage.LastGrowth = now;
    }
    const uint64_t expected = stage.Plan.ExpectedBytes;
    double share = expected > 0 ? std::min(static_cast<double>(bytes) / static_cast<double>(expected), 1.0) : 0.0;
    const bool growing = bytes > 0 && now - stage.LastGrowth < STALL;
    if (!growing || expected == 0) {
        const double elapsed = std::chrono::duration<double>(now - stage.Start).count();
        share = std::max(share, std::min(elapsed / WeightSeconds(stage.Plan), CLOCK_SHARE_LIMIT));
    }
    return share;
}

}  // namespace tovrane
