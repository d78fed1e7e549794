#pragma once
// The question before a batch replaces MP4s that are already there.

#include <QStringList>

class QWidget;

enum class TReplaceAnswer {
    Skip,     // leave those files out of the batch
    Replace,  // convert them, replacing their MP4s
    Cancel,   // start nothing
};

// Asks once about the MP4s named (file names); Skip is the default button,
// Escape cancels. Without takeFocus the box leaves the keyboard where it is.
TReplaceAnswer AskReplace(QWidget* owner, const QStringList& mp4Names, bool takeFocus = true);
