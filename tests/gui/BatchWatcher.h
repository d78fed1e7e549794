#pragma once
// Watches a batch from the main thread. Every snapshot of the worker arrives here as a
// MetaCall event before the window draws it, so the labels as they stand at each call
// show every text the batch has set (the last call, the thread's end, follows the last
// snapshot). OnCall runs at each call, while the progress window is up.

#include "Parts.h"
#include "ConvThread.h"
#include "WaitingDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <functional>

class TBatchWatcher : public QObject {
public:
    TBatchWatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~TBatchWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

    QStringList CountTexts;    // distinct texts of Count, in order
    QStringList ProcessTexts;  // distinct texts of Process, in order
    std::function<void(Tm_WaitingDialog&)> OnCall;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && dynamic_cast<TConvThread*>(receiver) && m_WaitingDialog) {
            Record(CountTexts, Part<QLabel>(*m_WaitingDialog, "Count")->text());
            Record(ProcessTexts, Part<QLabel>(*m_WaitingDialog, "Process")->text());
            if (OnCall)
                OnCall(*m_WaitingDialog);
        }
        return false;
    }

private:
    static void Record(QStringList& texts, const QString& text)
    {
        if (texts.isEmpty() || texts.last() != text)
            texts.append(text);
    }
};
