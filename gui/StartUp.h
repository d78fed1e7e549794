#pragma once
// Start-up: title, icon, main window and the tool check; then the event loop.

#include <string>

class QApplication;

// Returns the program's exit status. appDir: the folder the tools must lie in, ending in "/".
int RunTovrane(QApplication& app, const std::string& appDir);
