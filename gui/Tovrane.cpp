// Tovrane: converts dropped PMP files to MP4 with the tools in its own folder.
// Files named on the command line (Open With) are converted as one drop.

#include "StartUp.h"
#include "ToolCheck.h"

#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication has taken its own options out of argv; the rest are paths, as bytes.
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        files.push_back(std::filesystem::absolute(argv[i]).string());
    return RunTovrane(app, tovrane::ProgramAppDir(), std::move(files));
}
