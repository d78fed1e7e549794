#pragma once
// Shows a file where the user keeps it: in the desktop's file manager.

#include <QString>

// Asks the file manager on the session bus to show file selected in its folder
// (org.freedesktop.FileManager1.ShowItems); where none answers, opens the folder
// through QDesktopServices::openUrl. Returns at once.
void ShowInFileManager(const QString& file);
