#pragma once
// One batch of conversions: the fields the pipeline works on and the
// operation that shows the current texts. The GUI's worker thread and
// tovrane-cli both derive from it.

#include <cstdint>
#include <string>
#include <vector>

namespace tovrane {
struct TCommand;
}

class TConvJob {
public:
    TConvJob(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate);
    virtual ~TConvJob() = default;

    // The batch: for each file the progress and step texts, ShowTexts(),
    // then ConvertFile(). Starts no new file once the application is terminating.
    void RunBatch();

    // Converts one file; the outcome shows only in ErrorCount, ErrorLog and on disk.
    // Once the application is terminating no further tool starts and the file
    // fails at the stage it was in; so does an exception inside.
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

    // Files RunBatch has begun to convert (fewer than FileList when it stopped early).
    int32_t FilesStarted = 0;

protected:
    // Shows ProgressText and StepText; returns when they are shown.
    virtual void ShowTexts() = 0;
    // Told the text form of each command just before it runs.
    virtual void CommandStarted(const std::string& /*text*/) {}

private:
    enum class TStage { Split, Video, Audio, Compress, Mux };
    static const char* FailureMessage(TStage stage);

    // The stages of one file; false at the first failed check, stage telling which.
    bool ConvertStages(const std::string& P, TStage& stage);
    void Show(const char* stepText);
    // Runs a stage's command; false when it cannot be started or the
    // application is terminating (the stage then counts as failed).
    bool Run(const tovrane::TCommand& command);
    void RecordFailure(const std::string& P, TStage stage);
};
