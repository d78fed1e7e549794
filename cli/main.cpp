// tovrane-cli: converts PMP files to MP4 with the engine of Tovrane, without a window.

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "CliJob.h"
#include "Options.h"
#include "Report.h"
#include "Terminate.h"
#include "ToolCheck.h"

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

    TCliJob job(options.Files, options.FrameRate, options.AudioBitrate);
    std::string message;
    if (!tovrane::CheckTools(job.AppDir, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return EXIT_USAGE;
    }

    job.RunBatch();
    job.FinishProgress();
    PrintReport(tovrane::ReportText(job, job.FilesStarted).Text);
    if (tovrane::Terminating()) return EXIT_INTERRUPTED;
    return job.ErrorCount > 0 ? EXIT_FAILED_FILES : 0;
}
