#pragma once
// One job of tovrane-cli: converts files of the run and shows its texts on
// stderr through the run's progress lines.

#include "ConvJob.h"

class TCliProgress;

class TCliJob : public TConvJob {
public:
    // slot: the job's line among the progress lines.
    TCliJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate,
            TCliProgress& progress, int slot);

protected:
    void ShowTexts() override;
    void ConvertedElsewhere(const std::string& P) override;
    void ProgressChanged() override;

private:
    TCliProgress& progress_;
    const int slot_;
};
