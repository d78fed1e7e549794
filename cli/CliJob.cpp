#include "CliJob.h"

#include <cstdio>
#include <unistd.h>

TCliJob::TCliJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate)
    : TConvJob(fileList, std::move(frameRate), audioBitrate), onTerminal_(isatty(STDERR_FILENO) == 1) {
    // Nothing is left running, or beside the input, after an interrupt.
    ToolsOnTerminate = tovrane::TOnTerminate::EndChild;
}

void TCliJob::ShowTexts() {
    const std::string line = ProgressText + " " + StepText;
    if (onTerminal_) {
        // Back to the line start, the texts, then clear what is left of the old line.
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        lineOpen_ = true;
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
}

void TCliJob::FinishProgress() {
    if (!lineOpen_) return;
    std::fputs("\n", stderr);
    lineOpen_ = false;
}

void TCliJob::ConvertedElsewhere(const std::string& P) {
    FinishProgress();
    std::fprintf(stderr, "tovrane-cli: %s is being converted by another run\n", P.c_str());
    std::fflush(stderr);
}
