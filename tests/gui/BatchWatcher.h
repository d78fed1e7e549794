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
#include <QRegularExpression>
#include <QStringList>
#include <functional>

class TBatchWatcher : public QObject {
public:
    TBatchWatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~TBatchWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

    QStringList CountTexts;    // distinct texts of Count, in order
    QStringList ProcessTexts;  // distinct texts of Process, in order
    QStringList StepTexts;     // the queue's running steps (without their shares), each once
    QStringList QueueNames;    // the queue's names as last seen
    QStringList QueueStates;   // and their states
    std::function<void(Tm_WaitingDialog&)> OnCall;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && dynamic_cast<TConvThread*>(receiver) && m_WaitingDialog) {
            Record(CountTexts, Part<QLabel>(*m_WaitingDialog, "Count")->text());
            Record(ProcessTexts, Part<QLabel>(*m_WaitingDialog, "Process")->text());
            const QList<TQueueRow> rows = QueueRows(*m_WaitingDialog);
            if (!rows.isEmpty()) {
                QueueNames.clear();
                QueueStates.clear();
            }
            for (const TQueueRow& row : rows) {
                QueueNames.append(row.Name);
                QueueStates.append(row.State);
            }
            for (const TQueueRow& row : rows) {
                static const QRegularExpression share(QStringLiteral(" ?\\d+%$"));
                if (!row.State.endsWith(QLatin1Char('%')))
                    continue;
                const QString step = QString(row.State).remove(share);
                if (!StepTexts.contains(step))
                    StepTexts.append(step);
            }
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
