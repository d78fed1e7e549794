#pragma once
// The batch of tovrane-cli: shows the texts on stderr, in place on a terminal.

#include "ConvJob.h"

class TCliJob : public TConvJob {
public:
    TCliJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate);
    // Ends the line that was updated in place.
    void FinishProgress();

protected:
    void ShowTexts() override;
    void ConvertedElsewhere(const std::string& P) override;

private:
    const bool onTerminal_;
    bool lineOpen_ = false;
};
