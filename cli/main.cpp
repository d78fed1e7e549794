// tovrane-cli: converts PMP files to MP4 with the engine of Tovrane, without a window.

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "CliView.h"
#include "files/FileList.h"
#include "files/FileTests.h"
#include "texts/Language.h"
#include "Options.h"
#include "files/Paths.h"
#include "texts/Report.h"
#include "tools/Terminate.h"
#include "tools/ToolCheck.h"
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
    if (options.CheckOnly)
        return VerifyOutputs(files, tovrane::PlanOutputs(files, options.OutputDir), options.KeepMp3,
                             tovrane::ProgramAppDir());
    std::vector<tovrane::TBatchEntry> entries;
    for (std::string& file : files) entries.push_back({std::move(file)});
    TCliView view(isatty(STDERR_FILENO) == 1);
    tovrane::TBatch batch({.FrameRate = options.FrameRate,
                           .AudioBitrate = options.AudioBitrate,
                           .KeepMp3 = options.KeepMp3,
                           .Jobs = options.Jobs,
                           .AppDir = tovrane::ProgramAppDir(),
                           .KeepDate = options.KeepDate,
                           .OutputDir = options.OutputDir,
                           .Verify = options.Verify},
                          view);
    // Planned on the whole list, so each file keeps the output an earlier run gave it.
    tovrane::TBatchPlan plan = batch.Plan(entries);
    size_t skipped = 0;
    if (options.SkipExisting) {
        // Whose output is there and not empty: left out.
        const size_t planned = plan.Files().size();
        plan.LeaveOut([](const tovrane::TBatchFile& file) { return tovrane::FileReady(file.Output); });
        skipped = planned - plan.Files().size();
    }
    // Every file left out as converted before: no file was missing from the batch.
    const bool everySkipped = plan.Files().empty() && skipped > 0;
    batch.Add(std::move(plan));
    // Nothing joins a run of tovrane-cli.
    batch.Close();
    const tovrane::TBatchOutcome outcome = batch.Run();
    view.Finish();
    if (options.SkipExisting) {
        std::fprintf(stderr, "tovrane-cli: skipped %zu %s whose MP4 already exists\n", skipped,
                     skipped == 1 ? "file" : "files");
    }
    const bool interrupted = tovrane::Terminating();
    PrintReport(everySkipped ? tovrane::SuccessText(0) : tovrane::ReportText(outcome, interrupted).Text);
    if (interrupted) return EXIT_INTERRUPTED;
    return outcome.Counts().Failed > 0 ? EXIT_FAILED_FILES : 0;
}
