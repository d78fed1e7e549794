#pragma once
// Every file of a batch in file order, as the progress window's list shows it: its name
// (cut to the list's width) and its state. Fed from the batch's snapshots.

#include "batch/Batch.h"

#include <QAbstractTableModel>
#include <QFont>
#include <vector>

class TQueueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { NAME, STATE, COLUMNS };

    explicit TQueueModel(QObject* owner);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The name or the state; the whole path as the tool tip of both.
    QVariant data(const QModelIndex& index, int role) const override;

    // The batch as it stands; rows are only ever added, never taken away.
    void Draw(const tovrane::TBatchSnapshot& snapshot);
    // Names are cut to width in font.
    void SetNameWidth(const QFont& font, int width);

    tovrane::TFileId FileId(int row) const { return Files.at(row).Id; }
    bool Waiting(int row) const;
    bool Running(int row) const;

private:
    QString StateText(const tovrane::TBatchFile& file) const;
    void CutNames();

    std::vector<tovrane::TBatchFile> Files;
    QStringList Names;  // as shown
    QFont NameFont;
    int NameWidth = 0;
};
