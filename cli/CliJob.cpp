/*
 * Sends a conversion job's output to the run's shared progress lines: its texts to the line of its
 * slot, a note about a file another run converts as a message, and each change of progress as a
 * refresh.
 */
#include "CliJob.h"

#include "Progress.h"

TCliJob::TCliJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate,
                 TCliProgress& progress, int slot)
    : TConvJob(fileList, std::move(frameRate), audioBitrate), progress_(progress), slot_(slot) {
    // Nothing is left running, or beside the input, after an interrupt.
    ToolsOnTerminate = tovrane::TOnTerminate::EndChild;
}

// The job's line is the progress text and the step text joined by one space.
void TCliJob::ShowTexts() { progress_.Show(slot_, ProgressText + " " + StepText); }

void TCliJob::ConvertedElsewhere(const std::string& P) {
    progress_.Say("tovrane-cli: " + P + " is being converted by another run");
}

void TCliJob::ProgressChanged() { progress_.Refresh(); }
