#pragma once
// The conversions of one tovrane-cli run, up to a number of them at once.

#include <cstdint>
#include <string>
#include <vector>

struct TBatchOutcome {
    int32_t ErrorCount = 0;
    std::string ErrorLog;   // the entries in the order of the files
    int32_t Converted = 0;  // files begun that did not fail
};

// Converts files[i] into outputs[i] with up to `jobs` jobs at once, each with
// its own tools on a thread of its own (the first on the calling thread),
// each taking the next file not yet begun; no file is begun once the
// application is terminating. The outcome is the one a single job gives for
// the same files. The progress shows on stderr, in place when onTerminal.
// With keepDate, each converted MP4 gets its source's modification time.
TBatchOutcome RunJobs(const std::vector<std::string>& files, const std::vector<std::string>& outputs,
                      const std::string& frameRate, int32_t audioBitrate, int jobs, bool onTerminal,
                      bool keepDate = false);
