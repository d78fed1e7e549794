#pragma once
// A config folder of its own (XDG_CONFIG_HOME) while it lives, for the windows made
// meanwhile and the programs started meanwhile; empty at first.

#include "EnvironmentSetting.h"

#include <QFile>
#include <QTemporaryDir>

class TConfigHome {
public:
    // Where the main window keeps its choices.
    QString File() const { return Folder.filePath(QStringLiteral("Tovrane/Tovrane.conf")); }
    QString Path() const { return Folder.path(); }

private:
    QTemporaryDir Folder;
    TEnvironmentSetting Setting{"XDG_CONFIG_HOME", QFile::encodeName(Folder.path())};
};
