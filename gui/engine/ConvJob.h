#pragma once
// One batch of conversions: the fields the pipeline works on and the
// operation that shows the current texts. The GUI's worker thread and
// tovrane-cli both derive from it.

#include <cstdint>
#include <string>
#include <vector>

class TConvJob {
public:
    TConvJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate);
    virtual ~TConvJob() = default;

    // The batch: for each file the progress and step texts, ShowTexts(),
    // then ConvertFile(). Starts no new file once the application is terminating.
    void RunBatch();

    // Converts one file; the outcome shows only in ErrorCount, ErrorLog and on disk.
    void ConvertFile(const std::string& P);
    // Removes the work files of P.
    void DeleteWorkFiles(const std::string& P);

    const std::vector<std::string>& FileList;
    std::string FrameRate;
    int32_t AudioBitrate;
    int32_t ErrorCount = 0;
    std::string ErrorLog;
    std::string ProgressText;
    std::string StepText;

    // Folder the tools are looked up in, ending in "/"; the running program's folder by default.
    std::string AppDir;

protected:
    // Shows ProgressText and StepText; returns when they are shown.
    virtual void ShowTexts() = 0;
};
