/*
 * Shows a batch's files as a table with a name column and a state column. Draw copies each
 * snapshot of the batch into Files, announces the rows that appeared and redraws the state texts
 * of rows already there. SetNameWidth recuts the shown names to fit the column. Names holds those
 * cut names and is kept in step with Files by CutNames; data reads either list by row.
 */
#include "QueueModel.h"

#include "ElideNames.h"
#include "files/Paths.h"
#include "job/StepTexts.h"
#include "Texts.h"

#include <QFontMetrics>
#include <cmath>

namespace {

using TPhase = tovrane::TFileState::TPhase;
using TEnd = tovrane::TFileOutcome::TEnd;

}  // namespace

TQueueModel::TQueueModel(QObject* owner) : QAbstractTableModel(owner) {}

int TQueueModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(Files.size());
}

int TQueueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMNS;
}

QVariant TQueueModel::data(const QModelIndex& index, int role) const
{
    // Indexes past the last file get no data, for any role.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const tovrane::TBatchFile& file = Files[index.row()];
    if (role == Qt::ToolTipRole)
        return ShownText(file.Path);
    if (role != Qt::DisplayRole)
        return {};
    return index.column() == NAME ? Names.value(index.row()) : StateText(file);
}

void TQueueModel::Draw(const tovrane::TBatchSnapshot& snapshot)
{
    // Growth is announced as an insert. With 3 files shown and 5 in the snapshot, rows 3 and 4 are
    // inserted and the state column of rows 0 to 2 is redrawn.
    const int before = int(Files.size());
    const int after = int(snapshot.Files.size());
    if (after > before)
        beginInsertRows({}, before, after - 1);
    Files = snapshot.Files;
    if (after > before) {
        // The new names are cut before endInsertRows, so views that read the new rows find their
        // names ready.
        CutNames();
        endInsertRows();
    }
    if (before > 0)
        emit dataChanged(index(0, STATE), index(std::min(before, after) - 1, STATE));
}

void TQueueModel::SetNameWidth(const QFont& font, int width)
{
    NameFont = font;
    NameWidth = width;
    CutNames();
    if (!Files.empty())
        emit dataChanged(index(0, NAME), index(rowCount() - 1, NAME));
}

bool TQueueModel::Waiting(int row) const
{
    return Files.at(row).State.Phase == TPhase::Waiting;
}

bool TQueueModel::Running(int row) const
{
    const TPhase phase = Files.at(row).State.Phase;
    return phase == TPhase::Taken || phase == TPhase::WaitingForRoom || phase == TPhase::Running;
}

void TQueueModel::CutNames()
{
    QStringList names;
    for (const tovrane::TBatchFile& file : Files)
        names << ShownText(tovrane::FileNamePart(file.Path));
    // A width of zero or less leaves every name whole.
    Names = NameWidth > 0 ? ElidedNames(names, QFontMetrics(NameFont), NameWidth) : names;
}

QString TQueueModel::StateText(const tovrane::TBatchFile& file) const
{
    const tovrane::TFileState& state = file.State;
    switch (state.Phase) {
    case TPhase::Waiting:
        return tr("等待");
    case TPhase::WaitingForRoom:
        return ShownText(tovrane::BareStepText(state));
    case TPhase::Taken:
    case TPhase::Running: {
        // The share is rounded down, so 0.999 reads 99% and 100% only shows for a full share.
        const QString share = QStringLiteral("%1%").arg(int(std::floor(state.Share * 100)));
        const QString step = ShownText(tovrane::BareStepText(state));
        return step.isEmpty() ? share : step + QLatin1Char(' ') + share;
    }
    case TPhase::Ended:
        break;
    }
    switch (state.Outcome.End) {
    case TEnd::Converted:
        return tr("已转换");
    case TEnd::Failed:
        return ShownText(tovrane::FailureMessage(state.Outcome));
    case TEnd::Incomplete:
        return tr("文件不完整");
    case TEnd::Skipped:
        return tr("已跳过");
    case TEnd::Removed:
        return tr("已移除");
    case TEnd::Interrupted:
        return tr("已取消");
    case TEnd::NotBegun:
        return tr("未转换");
    }
    return {};
}
