#include "Batch.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "CliJob.h"
#include "FileTests.h"
#include "Progress.h"
#include "Terminate.h"
#include "ToolSlots.h"

namespace {

// What became of one file; written by the job that converted it.
struct TFileOutcome {
    bool Begun = false;
    int32_t Errors = 0;
    std::string Log;
};

}  // namespace

TBatchOutcome RunJobs(const std::vector<std::string>& files, const std::vector<std::string>& outputs,
                      const std::string& frameRate, int32_t audioBitrate, int jobs, bool onTerminal,
                      bool keepDate) {
    const int slots = static_cast<int>(std::min<size_t>(std::max(jobs, 1), files.size()));
    const auto shares = std::make_shared<tovrane::TBatchProgress>(files.size());
    // The jobs' tools and the streams each job encodes side by side share one limit.
    tovrane::SetToolLimit(std::max(tovrane::CpuCount(), slots));
    TCliProgress progress(onTerminal, slots, *shares);
    std::vector<TFileOutcome> outcomes(files.size());
    std::atomic<size_t> next{0};
    // The tool runner handles its thread's events between waits: on these
    // threads there are none (no event dispatcher), so it only waits.
    const auto work = [&](int slot) {
        TCliJob job(files, frameRate, audioBitrate, progress, slot);
        job.Progress = shares;
        while (!tovrane::Terminating()) {
            const size_t i = next++;
            if (i >= files.size() || !job.ConvertEntry(i, outputs[i])) break;
            if (keepDate && job.ErrorCount == 0) tovrane::CopyModificationTime(files[i], outputs[i]);
            // Each file's own entry, so the entries can be put back in file order.
            outcomes[i] = {true, std::exchange(job.ErrorCount, 0), std::exchange(job.ErrorLog, {})};
        }
    };

    std::vector<std::thread> threads;
    for (int slot = 1; slot < slots; ++slot) {
        try {
            threads.emplace_back(work, slot);
        } catch (const std::system_error&) {
            break;  // fewer jobs, the same files
        }
    }
    work(0);
    for (std::thread& thread : threads) thread.join();
    progress.Finish();

    TBatchOutcome batch;
    for (const TFileOutcome& file : outcomes) {
        batch.ErrorCount += file.Errors;
        batch.ErrorLog += file.Log;
        if (file.Begun && file.Errors == 0) ++batch.Converted;
    }
    return batch;
}
