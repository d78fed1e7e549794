#pragma once
// The parts of the windows, found by their object names.

#include "ImageButton.h"
#include "RadioGroup.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

// The part of window named name; null when it has none.
template <typename T>
T* Part(const QWidget& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

// The progress window's file lines, one below the other: Process, then FileLine1, ...
inline QList<QLabel*> FileLines(const QWidget& dialog)
{
    QList<QLabel*> lines{Part<QLabel>(dialog, "Process")};
    for (int i = 1; QLabel* line = dialog.findChild<QLabel*>(QStringLiteral("FileLine%1").arg(i)); ++i)
        lines.append(line);
    return lines;
}
