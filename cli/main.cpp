// tovrane-cli: converts PMP files to MP4 with the engine of Tovrane, without a window.

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "Batch.h"
#include "CliView.h"
#include "FileList.h"
#include "FileTests.h"
#include "Language.h"
#include "Options.h"
#include "Paths.h"
#include "Report.h"
#include "Terminate.h"
#include "ToolCheck.h"
#include "VerifyMode.h"

namespace {

constexpr int EXIT_FAILED_FILES = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_INTERRUPTED = 130;

// The report with each CR as a line end.
void PrintReport(const std::string& text) {
    std::string lines = text;
    for (char& c : lines) {
        if (c == '\r') c = '\n';
    }
    if (!lines.ends_with('\n')) lines += '\n';
    std::fputs(lines.c_str(), stdout);
}

// Removes each file whose output is there and not empty, with its output; returns how many.
size_t LeaveOutConverted(std::vector<std::string>& files, std::vector<std::string>& outputs) {
    std::vector<std::string> leftFiles, leftOutputs;
    for (size_t i = 0; i < files.size(); ++i) {
        if (tovrane::FileReady(outputs[i])) continue;
        leftFiles.push_back(files[i]);
        leftOutputs.push_back(outputs[i]);
    }
    const size_t skipped = files.size() - leftFiles.size();
    files = std::move(leftFiles);
    outputs = std::move(leftOutputs);
    return skipped;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    TCliOptions options;
    std::string error;
    switch (ParseOptions(arguments, options, error)) {
        case TParseResult::Help:
            std::fputs(USAGE, stdout);
            return 0;
        case TParseResult::Version:
            std::puts("tovrane-cli " TOVRANE_VERSION);
            return 0;
        case TParseResult::Bad:
            std::fprintf(stderr, "tovrane-cli: %s\n%s", error.c_str(), USAGE);
            return EXIT_USAGE;
        case TParseResult::Run:
            break;
    }

    QCoreApplication app(argc, argv);
    tovrane::InstallTerminateHandlers(app);
    // The progress and report lines, and the missing-tool message; the rest stays English.
    tovrane::InstallTranslations();

    if (!options.OutputDir.empty()) {
        const char* problem = nullptr;
        switch (tovrane::FolderAccess(options.OutputDir)) {
            case tovrane::TFolderAccess::Missing: problem = "does not exist or is no folder"; break;
            case tovrane::TFolderAccess::ReadOnly:
                // Checking only reads there.
                if (!options.CheckOnly) problem = "cannot be written";
                break;
            case tovrane::TFolderAccess::Writable: break;
        }
        if (problem) {
            std::fprintf(stderr, "tovrane-cli: the output folder %s %s\n", options.OutputDir.c_str(), problem);
            return EXIT_USAGE;
        }
    }

    std::string message;
    if (!tovrane::CheckTools(tovrane::ProgramAppDir(), message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return EXIT_USAGE;
    }

    std::vector<std::string> files = tovrane::ExpandFileList(options.Files);
    std::vector<std::string> outputs = tovrane::PlanOutputs(files, options.OutputDir);
    if (options.CheckOnly) return VerifyOutputs(files, outputs, options.KeepMp3, tovrane::ProgramAppDir());
    size_t skipped = 0;
    if (options.SkipExisting) {
        // Planned on the whole list, so each file keeps the output an earlier run gave it.
        skipped = LeaveOutConverted(files, outputs);
    }

    const int jobs = std::min<int>(options.Jobs, std::max<size_t>(files.size(), 1));
    TCliView view(isatty(STDERR_FILENO) == 1, jobs);
    tovrane::TBatch batch(files,
                          {.FrameRate = options.FrameRate,
                           .AudioBitrate = options.AudioBitrate,
                           .KeepMp3 = options.KeepMp3,
                           .Jobs = jobs,
                           .AppDir = tovrane::ProgramAppDir(),
                           .KeepDate = options.KeepDate,
                           .OutputDir = options.OutputDir,
                           .Verify = options.Verify},
                          view, outputs);
    const tovrane::TBatchOutcome outcome = batch.Run();
    view.Finish();
    if (options.SkipExisting) {
        std::fprintf(stderr, "tovrane-cli: skipped %zu %s whose MP4 already exists\n", skipped,
                     skipped == 1 ? "file" : "files");
    }
    const bool interrupted = tovrane::Terminating();
    // Every file left out as converted before: no file was missing from the batch.
    const bool everySkipped = files.empty() && skipped > 0;
    PrintReport(everySkipped ? tovrane::SuccessText(0) : tovrane::ReportText(outcome, interrupted).Text);
    if (interrupted) return EXIT_INTERRUPTED;
    return outcome.Counts().Failed > 0 ? EXIT_FAILED_FILES : 0;
}
