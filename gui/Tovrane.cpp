// Tovrane: converts dropped PMP files to MP4 with the tools in its own folder.
// Files and folders named on the command line (Open With) are converted as one drop,
// by the Tovrane already running in this session where there is one.

#include "OpenElsewhere.h"
#include "StartUp.h"
#include "ToolCheck.h"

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

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            std::fputs(USAGE, stdout);
            return EXIT_SUCCESS;
        }
        if (argument == "--version") {
            std::puts("Tovrane " TOVRANE_VERSION);
            return EXIT_SUCCESS;
        }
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
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::string(argv[i]) == "--") {
            optionsEnded = true;
            continue;
        }
        files.push_back(std::filesystem::absolute(argv[i]).string());
    }
    // A program already running in this session takes them and converts them there.
    if (HandToRunningProgram(files))
        return EXIT_SUCCESS;
    return RunTovrane(app, tovrane::ProgramAppDir(), std::move(files));
}
