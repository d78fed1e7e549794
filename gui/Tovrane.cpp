// Tovrane: converts dropped PMP files to MP4 with the tools in its own folder.

#include "StartUp.h"
#include "engine/ToolCheck.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return RunTovrane(app, tovrane::ProgramAppDir());
}
