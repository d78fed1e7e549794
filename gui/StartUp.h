#pragma once
// Start-up: title, icon, main window and the tool check; then the event loop.

#include <string>
#include <vector>

class QApplication;

// Returns the program's exit status. appDir: the folder the tools must lie in, ending in "/".
// files: converted as one drop once the main window is shown (Open With).
int RunTovrane(QApplication& app, const std::string& appDir, std::vector<std::string> files = {});
