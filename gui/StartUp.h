#pragma once
// Start-up: title, icon, main window and the tool check; then the session bus (a
// Tovrane already running there takes the files) or the event loop.

#include <string>
#include <vector>

class QApplication;

// Returns the program's exit status. appDir: the folder the tools must lie in, ending in "/".
// files: converted as one drop once the main window is shown (Open With), or by the
// Tovrane running in this session, which gets them as absolute paths.
int RunTovrane(QApplication& app, const std::string& appDir, std::vector<std::string> files = {});
