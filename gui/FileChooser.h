#pragma once
// The choosers of the main window. QFileDialog is the desktop's own dialog where Qt's
// platform theme or the desktop portal gives one, and Qt's own otherwise. Each is modal
// and returns the chosen paths as a drop of them gives them; none when cancelled.

#include <QString>
#include <string>
#include <vector>

class QWidget;

// PMP files, several at once.
std::vector<std::string> ChoosePmpFiles(QWidget* parent, const QString& folder);
// One folder: it stands for the PMP files below it.
std::vector<std::string> ChooseFolder(QWidget* parent, const QString& folder);
// The folder MP4s go into when their sources' folders cannot be written.
std::vector<std::string> ChooseOutputFolder(QWidget* parent, const QString& folder);
