#pragma once
// The parts of the windows, found by their object names.

#include "ImageButton.h"
#include "RadioGroup.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

// The part of window named name; null when it has none.
template <typename T>
T* Part(const QWidget& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

// One row of the progress window's queue, as shown.
struct TQueueRow {
    QString Name;
    QString State;
    QString Path;  // its tool tip
};

// The progress window's queue, in file order; none before it turns to the queue look.
inline QList<TQueueRow> QueueRows(const QWidget& dialog)
{
    QList<TQueueRow> rows;
    const auto* queue = Part<QAbstractItemView>(dialog, "Queue");
    if (!queue || !queue->isVisible())
        return rows;
    const QAbstractItemModel* model = queue->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append({model->index(row, 0).data().toString(), model->index(row, 1).data().toString(),
                     model->index(row, 0).data(Qt::ToolTipRole).toString()});
    return rows;
}

// The files of the queue that run now: their state is a share, after their step.
inline int RunningRows(const QWidget& dialog)
{
    const QList<TQueueRow> rows = QueueRows(dialog);
    return int(std::count_if(rows.begin(), rows.end(), [](const TQueueRow& row) { return row.State.endsWith(QLatin1Char('%')); }));
}
