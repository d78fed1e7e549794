#pragma once
// The question before the chooser of a folder for MP4s that cannot go beside their
// sources, and the word that a chosen folder cannot be written either.

#include <QStringList>

class QWidget;

// Names the files (file names) and the folders that cannot be written; true when the
// user goes on to choose a folder, false when he cancels (Escape). Without takeFocus
// the box leaves the keyboard where it is.
bool AskForFolder(QWidget* owner, const QStringList& fileNames, const QStringList& folders, bool takeFocus = true);
// The chosen folder cannot be written: the user is to choose another.
void TellFolderUnwritable(QWidget* owner, const QString& folder, bool takeFocus = true);
