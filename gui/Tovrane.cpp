// Tovrane: converts dropped PMP files to MP4 with the tools in its own folder.
// Files and folders named on the command line (Open With) are converted as one drop,
// by the Tovrane already running in this session where there is one.

#include "CommandLine.h"
#include "StartUp.h"
#include "tools/ToolCheck.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char USAGE[] =
    "usage: Tovrane [FILE...]\n"
    "Converts PMP video files into MP4 files beside them: drop them onto the\n"
    "window, choose them there (a click on its picture, or Ctrl+O), or name them\n"
    "here (as a file manager's Open With does). A folder stands for the files\n"
    "below it whose names end in .pmp.\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "Tovrane needs a graphical display; tovrane-cli does the same without one.\n";

constexpr int EXIT_USAGE = 2;

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// The arguments after the program name; Tovrane's only options are --help and
// --version, so anything else (a Qt option before QApplication takes it) is a file.
tovrane::TParseResult ReadArguments(int argc, char** argv, std::vector<std::string>& files, std::string& error)
{
    return tovrane::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), {}, tovrane::TUnknownOption::File,
                                    files, error);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    std::string error;
    switch (ReadArguments(argc, argv, files, error)) {
    case tovrane::TParseResult::Help:
        std::fputs(USAGE, stdout);
        return EXIT_SUCCESS;
    case tovrane::TParseResult::Version:
        std::puts("Tovrane " TOVRANE_VERSION);
        return EXIT_SUCCESS;
    case tovrane::TParseResult::Bad:
        std::fprintf(stderr, "Tovrane: %s\n%s", error.c_str(), USAGE);
        return EXIT_USAGE;
    case tovrane::TParseResult::Run:
        break;
    }
    // Qt would abort with advice to reinstall; what is missing is a desktop.
    if (!HasDisplay()) {
        std::fputs("Tovrane needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set); "
                   "tovrane-cli converts without one\n",
                   stderr);
        return EXIT_FAILURE;
    }

    QApplication app(argc, argv);
    // QApplication has taken its own options out of argv; the rest are paths, as bytes.
    files.clear();
    ReadArguments(argc, argv, files, error);
    // Absolute, so that a program already running in this session can take them.
    for (std::string& file : files)
        file = std::filesystem::absolute(file).string();
    return RunTovrane(app, tovrane::ProgramAppDir(), std::move(files));
}
