#include "WaitingDialog.h"

#include "FormFont.h"
#include "job/StepTexts.h"
#include "Texts.h"
#include "tools/Terminate.h"
#include "UrlPaths.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

QPointer<Tm_WaitingDialog> m_WaitingDialog;

namespace {

// The window with one line; each further line adds a label's height above the bar.
constexpr QSize ONE_LINE_SIZE(312, 150);
constexpr QSize LABEL_SIZE(281, 17);
constexpr int LEFT = 16;
constexpr int FIRST_LINE_TOP = 50;
constexpr int BAR_TOP = 82;
constexpr int BUTTON_TOP = 112;

}  // namespace

// The owner makes the window a transient child of the main window: where windows
// cannot place themselves (Wayland) the compositor puts it over its owner.
Tm_WaitingDialog::Tm_WaitingDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Panel1(new QFrame(this)),
      Count(new QLabel(tr("进度："), Panel1)),
      Process(new QLabel(tr("处理："), Panel1)),
      FileLines{Process},
      BatchProgressBar(new QProgressBar(Panel1)),
      CancelButton(new QPushButton(tr("取消"), Panel1))
{
    // Not shown on the window (it has no title bar), but by task switchers and screen readers.
    setWindowTitle(tr("正在转换 - Tovrane"));
    setFont(FormFont());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Count->setObjectName(QStringLiteral("Count"));
    Process->setObjectName(QStringLiteral("Process"));
    BatchProgressBar->setObjectName(QStringLiteral("BatchProgressBar"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    Panel1->setAccessibleName(tr("进度"));
    BatchProgressBar->setAccessibleName(tr("转换进度"));
    CancelButton->setAccessibleName(tr("取消转换"));

    // A raised outer and a lowered inner bevel, one pixel each.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);

    // The "more" line below the last file line.
    while (FileLines.size() < MAX_FILE_LINES + 1) {
        FileLines.append(new QLabel(Panel1));
        FileLines.last()->setObjectName(QStringLiteral("FileLine%1").arg(FileLines.size() - 1));
        FileLines.last()->hide();
    }
    Count->move(LEFT, 18);
    for (int i = 0; i < FileLines.size(); ++i)
        FileLines[i]->move(LEFT, FIRST_LINE_TOP + i * LABEL_SIZE.height());
    for (QLabel* label : QList<QLabel*>{Count} + FileLines) {
        label->setFixedSize(LABEL_SIZE);
        label->setWordWrap(false);
        label->setTextFormat(Qt::PlainText);
    }

    BatchProgressBar->resize(LABEL_SIZE);
    BatchProgressBar->setRange(0, BAR_STEPS);
    BatchProgressBar->setValue(0);

    CancelButton->resize(80, 25);
    // Enter is no way to stop a batch: only a click (or Space on the button) is.
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &Tm_WaitingDialog::CancelClicked);

    LayOutLines(1);
    FormCreate();
}

void Tm_WaitingDialog::ShowFiles(const QString& countText, const QStringList& lines)
{
    SetLineText(Count, countText);
    QStringList shown = lines.mid(0, MAX_FILE_LINES);
    if (lines.size() > MAX_FILE_LINES)
        shown.append(tr("…另有 %n 个", nullptr, lines.size() - MAX_FILE_LINES));
    // Process stays, empty if need be.
    if (shown.isEmpty())
        shown.append(QString());
    for (int i = 0; i < FileLines.size(); ++i) {
        SetLineText(FileLines[i], shown.value(i));
        FileLines[i]->setVisible(i < shown.size());
    }
    LayOutLines(shown.size());
}

void Tm_WaitingDialog::Draw(const tovrane::TBatchSnapshot& snapshot)
{
    using TPhase = tovrane::TFileState::TPhase;
    const size_t total = snapshot.Files.size();
    std::vector<const tovrane::TBatchFile*> running;
    size_t ended = 0;
    for (const tovrane::TBatchFile& file : snapshot.Files) {
        if (file.State.Phase != TPhase::Waiting && file.State.Phase != TPhase::Ended)
            running.push_back(&file);
        else if (file.State.Phase == TPhase::Ended && !file.Skip)
            ++ended;
    }
    // None: the texts stay until the next one begins.
    if (running.size() == 1) {
        const tovrane::TBatchFile& file = *running.front();
        ShowFiles(ShownText(tovrane::ProgressText(file.Path, file.Id + 1, total)),
                  {ShownText(tovrane::StepText(file.State))});
    } else if (!running.empty()) {
        QStringList lines;
        for (const tovrane::TBatchFile* file : running)
            lines << ShownText(tovrane::RunningLineText(file->Path, file->Id + 1, total, file->State));
        ShowFiles(ShownText(tovrane::DoneCountText(ended, total)), lines);
    }
    SetProgress(snapshot.Fraction);
    SetTimeLeft(ShownText(snapshot.TimeLeft));
}

void Tm_WaitingDialog::Finish()
{
    CloseAllowed = 1;
    // Ends the display directly, not through the user-close guard.
    done(QDialog::Rejected);
}

void Tm_WaitingDialog::SetLineText(QLabel* label, const QString& text)
{
    const QString shown = ElidedLine(text, label->fontMetrics(), label->contentsRect().width());
    label->setText(shown);
    // The whole text where the line is cut: for the pointer and for screen readers.
    label->setToolTip(shown == text ? QString() : text);
    label->setAccessibleName(shown == text ? QString() : text);
}

QString Tm_WaitingDialog::ElidedLine(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // " (3/6)" and what follows it stay whole; the name before it loses its middle.
    static const QRegularExpression count(QStringLiteral(" \\(\\d+/\\d+\\)"));
    qsizetype tailStart = text.size();
    for (QRegularExpressionMatchIterator it = count.globalMatch(text); it.hasNext();)
        tailStart = it.next().capturedStart();
    const QString tail = text.mid(tailStart);
    const int headWidth = width - metrics.horizontalAdvance(tail);
    if (tail.isEmpty() || headWidth <= metrics.horizontalAdvance(QStringLiteral("…")))
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    // Qt elides between whole characters (grapheme clusters), with "…".
    return metrics.elidedText(text.left(tailStart), Qt::ElideMiddle, headWidth) + tail;
}

void Tm_WaitingDialog::LayOutLines(int lineCount)
{
    const int extra = (lineCount - 1) * LABEL_SIZE.height();
    BatchProgressBar->move(LEFT, BAR_TOP + extra);
    CancelButton->move(116, BUTTON_TOP + extra);
    const QSize newSize = ONE_LINE_SIZE + QSize(0, extra);
    const bool resized = newSize != size();
    setFixedSize(newSize);
    Panel1->setGeometry(rect());
    if (resized && isVisible())
        CentreOnOwner();
}

void Tm_WaitingDialog::SetProgress(double fraction)
{
    const int value = std::clamp(static_cast<int>(std::floor(fraction * BAR_STEPS)), 0, BAR_STEPS);
    if (value <= BatchProgressBar->value())
        return;
    BatchProgressBar->setValue(value);
    emit ProgressChanged(static_cast<double>(value) / BAR_STEPS);
}

void Tm_WaitingDialog::SetTimeLeft(const QString& text)
{
    // Two spaces set the time left apart from the percentage.
    BatchProgressBar->setFormat(text.isEmpty() ? QStringLiteral("%p%") : QStringLiteral("%p%  ") + text);
}

void Tm_WaitingDialog::CancelClicked()
{
    CancelButton->setEnabled(false);
    emit CancelRequested();
}

void Tm_WaitingDialog::done(int result)
{
    WasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QDialog::done(result);
}

void Tm_WaitingDialog::FormCreate()
{
    CloseAllowed = 0;
    setAcceptDrops(true);
}

void Tm_WaitingDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Tm_WaitingDialog::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit PathsDropped(UrlPaths(event->mimeData()->urls()));
}

bool Tm_WaitingDialog::UserMayClose() const
{
    // A session that ends may close everything.
    return CloseAllowed == 1 || tovrane::Terminating();
}

void Tm_WaitingDialog::setVisible(bool visible)
{
    if (visible)
        CentreOnOwner();
    QDialog::setVisible(visible);
}

void Tm_WaitingDialog::CentreOnOwner()
{
    if (parentWidget())
        move(parentWidget()->frameGeometry().center() - rect().center());
}

void Tm_WaitingDialog::reject()
{
    if (UserMayClose())
        QDialog::reject();
}

void Tm_WaitingDialog::closeEvent(QCloseEvent* event)
{
    if (!UserMayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
