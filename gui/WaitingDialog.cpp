/*
 * Shows the progress of a batch in a frameless, always-on-top dialog. It starts in a fixed
 * one-file look (two lines, a bar and Cancel) and switches once, for good, to a queue look with a
 * file list, Remove and Pause when a snapshot holds more than one file. Draw is fed snapshots, and
 * the user's actions leave only as the CancelRequested, RemoveRequested, PauseRequested and
 * PathsDropped signals. The bar only moves forward. User closes are refused until Finish is called
 * or the program is terminating, and the window centres itself on its owner each time it is shown.
 */
#include "WaitingDialog.h"

#include "FormFont.h"
#include "files/Paths.h"
#include "QueueModel.h"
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
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cmath>

// Turns null by itself once the dialog is deleted.
QPointer<Tm_WaitingDialog> m_WaitingDialog;

namespace {

// The one-file look.
constexpr QSize ONE_FILE_SIZE(312, 150);
// The size shared by the two text lines and the bar in the one-file look; the queue look keeps its
// height.
constexpr QSize LABEL_SIZE(281, 17);
constexpr QSize BUTTON_SIZE(80, 25);
// Pixel positions of the one-file look: the left edge, then the tops of the count line, the step
// line, the bar and the button row.
constexpr int LEFT = 16;
constexpr int COUNT_TOP = 18;
constexpr int FIRST_LINE_TOP = 50;
constexpr int BAR_TOP = 82;
constexpr int BUTTON_TOP = 112;
// The queue look: at least this wide, at most half the screen.
constexpr int LEAST_QUEUE_WIDTH = 480;
// In the queue look the list starts here, and GAP separates the list, the bar, the buttons and the
// bottom edge.
constexpr int QUEUE_TOP = 44;
constexpr int GAP = 10;
// The list's share of its width that the states take.
constexpr double STATE_SHARE = 0.4;

using TPhase = tovrane::TFileState::TPhase;

}  // namespace

// The owner makes the window a transient child of the main window: where windows
// cannot place themselves (Wayland) the compositor puts it over its owner.
Tm_WaitingDialog::Tm_WaitingDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Panel1(new QFrame(this)),
      Count(new QLabel(tr("进度："), Panel1)),
      Process(new QLabel(tr("处理："), Panel1)),
      BatchProgressBar(new QProgressBar(Panel1)),
      CancelButton(new QPushButton(tr("取消"), Panel1)),
      QueueModel(new TQueueModel(this)),
      Queue(new QTreeView(Panel1)),
      RemoveButton(new QPushButton(tr("移除"), Panel1)),
      PauseButton(new QPushButton(tr("暂停"), Panel1))
{
    // Not shown on the window (it has no title bar), but by task switchers and screen readers.
    setWindowTitle(tr("正在转换 - Tovrane"));
    setFont(FormFont());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Count->setObjectName(QStringLiteral("Count"));
    Process->setObjectName(QStringLiteral("Process"));
    BatchProgressBar->setObjectName(QStringLiteral("BatchProgressBar"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    Queue->setObjectName(QStringLiteral("Queue"));
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    PauseButton->setObjectName(QStringLiteral("PauseButton"));
    // Accessible names stand in for the captions these widgets lack.
    Panel1->setAccessibleName(tr("进度"));
    Queue->setAccessibleName(tr("文件"));
    BatchProgressBar->setAccessibleName(tr("转换进度"));
    CancelButton->setAccessibleName(tr("取消转换"));

    // A raised outer and a lowered inner bevel, one pixel each.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);

    Count->move(LEFT, COUNT_TOP);
    Process->move(LEFT, FIRST_LINE_TOP);
    // The labels neither wrap nor read markup: SetLineText fits each to one line, and a path must
    // not be taken for rich text.
    for (QLabel* label : {Count, Process}) {
        label->setFixedSize(LABEL_SIZE);
        label->setWordWrap(false);
        label->setTextFormat(Qt::PlainText);
    }

    BatchProgressBar->setGeometry(QRect(QPoint(LEFT, BAR_TOP), LABEL_SIZE));
    // The bar counts in BAR_STEPS steps rather than percent; SetProgress turns a fraction into a
    // step.
    BatchProgressBar->setRange(0, BAR_STEPS);
    BatchProgressBar->setValue(0);

    // Centred in the 312-pixel window: 116 + 80 / 2 = 156.
    CancelButton->setGeometry(QRect(QPoint(116, BUTTON_TOP), BUTTON_SIZE));
    // Enter is no way to stop a batch: only a click (or Space on the button) is.
    for (QPushButton* button : {CancelButton, RemoveButton, PauseButton})
        button->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &Tm_WaitingDialog::CancelClicked);
    connect(RemoveButton, &QPushButton::clicked, this, &Tm_WaitingDialog::RemoveClicked);
    connect(PauseButton, &QPushButton::clicked, this, &Tm_WaitingDialog::PauseClicked);

    Queue->setModel(QueueModel);
    Queue->setRootIsDecorated(false);
    Queue->setHeaderHidden(true);
    Queue->setUniformRowHeights(true);
    Queue->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Queue->setSelectionBehavior(QAbstractItemView::SelectRows);
    Queue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The names come cut as they must be; a state too long loses its end.
    Queue->setTextElideMode(Qt::ElideRight);
    Queue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Queue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Remove is enabled only while the selection holds at least one waiting file.
    connect(Queue->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RemoveButton->setEnabled(!SelectedWaiting().empty()); });
    // Lets eventFilter turn Delete on the list into a removal.
    Queue->installEventFilter(this);
    RemoveButton->setEnabled(false);
    // The queue parts stay hidden until ShowQueue.
    for (QWidget* part : std::initializer_list<QWidget*>{Queue, RemoveButton, PauseButton})
        part->hide();

    // The one-file look has a fixed size; the panel fills the window so that its frame runs round
    // all of it.
    setFixedSize(ONE_FILE_SIZE);
    Panel1->setGeometry(rect());
    FormCreate();
}

// Switches to the queue look on the first snapshot with two or more files, then updates either the
// queue or the single file's lines, and on every snapshot updates the bar and the time left.
void Tm_WaitingDialog::Draw(const tovrane::TBatchSnapshot& snapshot)
{
    // The switch is one way: a later snapshot with fewer files keeps the queue look.
    if (!QueueLook && snapshot.Files.size() > 1)
        ShowQueue(snapshot);
    if (QueueLook) {
        DrawQueue(snapshot);
    } else if (!snapshot.Files.empty()) {
        // The one file; its texts stay once it has ended.
        const tovrane::TBatchFile& file = snapshot.Files.front();
        if (file.State.Phase == TPhase::WaitingForRoom || file.State.Phase == TPhase::Running) {
            SetLineText(Count, ShownText(tovrane::ProgressText(file.Path, 1, 1)));
            SetLineText(Process, ShownText(tovrane::StepText(file.State)));
        }
    }
    // The bar ignores any value that is not beyond the one it shows.
    SetProgress(snapshot.Fraction);
    SetTimeLeft(ShownText(snapshot.TimeLeft));
}

// Lays out the queue look once, sized to the widest file name in this snapshot; names that arrive
// later are cut to the width chosen here.
void Tm_WaitingDialog::ShowQueue(const tovrane::TBatchSnapshot& snapshot)
{
    QueueLook = true;
    Process->hide();
    const QFontMetrics metrics(Queue->font());
    int widest = 0;
    for (const tovrane::TBatchFile& file : snapshot.Files)
        widest = std::max(widest, metrics.horizontalAdvance(ShownText(tovrane::FileNamePart(file.Path))));
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenWidth = shown ? shown->availableGeometry().width() : 2 * LEAST_QUEUE_WIDTH;
    // Room for the widest name, the states, the frame and the scroll bar.
    const int wanted = int(widest / (1 - STATE_SHARE)) + 2 * LEFT + 40;
    // The width is wanted, capped at half the screen, but at least 480 (or the screen width if
    // narrower). For example, with a widest name of 300 px: wanted = 300 / 0.6 + 32 + 40 = 572,
    // and on a 1920-pixel screen min(572, 960) = 572 beats 480.
    const int width = std::max(std::min(wanted, screenWidth / 2), std::min(LEAST_QUEUE_WIDTH, screenWidth));
    const int inner = width - 2 * LEFT;
    // A row is at least 18 px high, and 4 px more than the font; the list is QUEUE_ROWS rows plus
    // its frame.
    const int rowHeight = std::max(metrics.height() + 4, 18);
    const int queueHeight = QUEUE_ROWS * rowHeight + 2 * Queue->frameWidth();
    Count->setFixedSize(inner, LABEL_SIZE.height());
    Queue->setGeometry(LEFT, QUEUE_TOP, inner, queueHeight);
    // The bar and the button row stack below the list, GAP apart; the buttons line up from the
    // right: Cancel, then Pause and Remove, each a button width plus GAP further left.
    const int barTop = QUEUE_TOP + queueHeight + GAP;
    BatchProgressBar->setGeometry(LEFT, barTop, inner, LABEL_SIZE.height());
    const int buttonTop = barTop + LABEL_SIZE.height() + GAP;
    CancelButton->move(width - LEFT - BUTTON_SIZE.width(), buttonTop);
    PauseButton->setGeometry(QRect(CancelButton->pos() - QPoint(BUTTON_SIZE.width() + GAP, 0), BUTTON_SIZE));
    RemoveButton->setGeometry(QRect(PauseButton->pos() - QPoint(BUTTON_SIZE.width() + GAP, 0), BUTTON_SIZE));
    // The window ends 2 * GAP below the buttons; Panel1 is resized so that its frame follows.
    setFixedSize(width, buttonTop + BUTTON_SIZE.height() + 2 * GAP);
    Panel1->setGeometry(rect());
    // The name column takes 60% of the room inside the frame and beside the always-shown scroll
    // bar, and the state column stretches into the rest. For example, inner 540, frame 1 and
    // scroll bar 16 give a list of 522 and a name column of 522 - 208 = 314.
    const int listWidth = inner - 2 * Queue->frameWidth() - Queue->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int nameWidth = listWidth - int(listWidth * STATE_SHARE);
    Queue->header()->setStretchLastSection(true);
    Queue->setColumnWidth(TQueueModel::NAME, nameWidth);
    // Less the cell's own margins.
    QueueModel->SetNameWidth(Queue->font(), nameWidth - 8);
    for (QWidget* part : std::initializer_list<QWidget*>{Queue, RemoveButton, PauseButton})
        part->show();
    // The new size has moved the window's centre, so a shown window is centred again; a hidden one
    // is centred by setVisible.
    if (isVisible())
        CentreOnOwner();
}

// Counts the ended files for the count line and collects the ids of the files that are neither
// ended nor waiting. It scrolls only when that running set changes, so a user looking elsewhere in
// the list is not pulled back at every snapshot.
void Tm_WaitingDialog::DrawQueue(const tovrane::TBatchSnapshot& snapshot)
{
    size_t ended = 0;
    std::vector<tovrane::TFileId> running;
    for (const tovrane::TBatchFile& file : snapshot.Files) {
        if (file.State.Phase == TPhase::Ended)
            ++ended;
        else if (file.State.Phase != TPhase::Waiting)
            running.push_back(file.Id);
    }
    SetLineText(Count, ShownText(tovrane::DoneCountText(ended, snapshot.Files.size())));
    QueueModel->Draw(snapshot);
    if (running != Running && !running.empty()) {
        // The last running row, then the first: both where they fit.
        Queue->scrollTo(QueueModel->index(int(running.back()), 0));
        Queue->scrollTo(QueueModel->index(int(running.front()), 0));
    }
    Running = running;
    // The button's label follows the batch's paused state from the snapshot, not the click, so it
    // reads 继续 only once the pause has taken effect.
    if (snapshot.Paused != Paused) {
        Paused = snapshot.Paused;
        PauseButton->setText(Paused ? tr("继续") : tr("暂停"));
    }
    // Once Cancel has been clicked and disabled, Remove stays off whatever is selected.
    RemoveButton->setEnabled(CancelButton->isEnabled() && !SelectedWaiting().empty());
}

// Collects the ids of the selected rows whose files are still waiting, in ascending order; running
// and ended rows are left out.
std::vector<tovrane::TFileId> Tm_WaitingDialog::SelectedWaiting() const
{
    std::vector<tovrane::TFileId> files;
    for (const QModelIndex& row : Queue->selectionModel()->selectedRows())
        if (QueueModel->Waiting(row.row()))
            files.push_back(QueueModel->FileId(row.row()));
    std::sort(files.begin(), files.end());
    return files;
}

void Tm_WaitingDialog::RemoveClicked()
{
    const std::vector<tovrane::TFileId> files = SelectedWaiting();
    // Delete reaches here even while Remove is disabled, so both conditions are checked again; a
    // cancelled batch or a selection with no waiting file emits nothing.
    if (!files.empty() && CancelButton->isEnabled())
        emit RemoveRequested(files);
}

bool Tm_WaitingDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on the list removes the selected waiting files.
    if (watched == Queue && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
        RemoveClicked();
        // Consumed, so the list does not act on the key as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tm_WaitingDialog::PauseClicked()
{
    // Asks for the opposite of the last drawn state; Paused changes only when a snapshot confirms
    // the request.
    emit PauseRequested(!Paused);
}

void Tm_WaitingDialog::Finish()
{
    // Lets reject and closeEvent through before done closes the window.
    CloseAllowed = 1;
    // Ends the display directly, not through the user-close guard.
    done(QDialog::Rejected);
}

void Tm_WaitingDialog::SetLineText(QLabel* label, const QString& text)
{
    // Fitted to the label's inner width, not to its text.
    const QString shown = ElidedLine(text, label->fontMetrics(), label->contentsRect().width());
    label->setText(shown);
    // The whole text where the line is cut: for the pointer and for screen readers.
    label->setToolTip(shown == text ? QString() : text);
    label->setAccessibleName(shown == text ? QString() : text);
}

// Fits text into width pixels. When the text is too wide, the last " (n/m)" and all that follows
// it stay whole, and the middle of what comes before is elided. For example, in "/videos/a long
// name.pmp (3/6)" the tail " (3/6)" stays and the path loses its middle.
QString Tm_WaitingDialog::ElidedLine(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // " (3/6)" and what follows it stay whole; the name before it loses its middle.
    static const QRegularExpression count(QStringLiteral(" \\(\\d+/\\d+\\)"));
    qsizetype tailStart = text.size();
    // The last match wins, so an earlier " (1/2)" inside a name counts as part of the head.
    for (QRegularExpressionMatchIterator it = count.globalMatch(text); it.hasNext();)
        tailStart = it.next().capturedStart();
    const QString tail = text.mid(tailStart);
    const int headWidth = width - metrics.horizontalAdvance(tail);
    // With no count, or no room before it even for "…", the whole line is elided in its middle
    // instead.
    if (tail.isEmpty() || headWidth <= metrics.horizontalAdvance(QStringLiteral("…")))
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    // Qt elides between whole characters (grapheme clusters), with "…".
    return metrics.elidedText(text.left(tailStart), Qt::ElideMiddle, headWidth) + tail;
}

void Tm_WaitingDialog::SetProgress(double fraction)
{
    // Rounds down to a step and clamps to 0..BAR_STEPS: with 1000 steps, a fraction of 0.4567
    // gives 456, and a fraction of 1.2 gives 1000.
    const int value = std::clamp(static_cast<int>(std::floor(fraction * BAR_STEPS)), 0, BAR_STEPS);
    // The bar never goes back: an equal or lower value is dropped, and no ProgressChanged is sent.
    if (value <= BatchProgressBar->value())
        return;
    BatchProgressBar->setValue(value);
    // Reports the fraction the bar shows, rounded to its step, not the fraction received.
    emit ProgressChanged(static_cast<double>(value) / BAR_STEPS);
}

// QProgressBar replaces %p with the percentage; the time left follows it when there is one.
void Tm_WaitingDialog::SetTimeLeft(const QString& text)
{
    // Two spaces set the time left apart from the percentage.
    BatchProgressBar->setFormat(text.isEmpty() ? QStringLiteral("%p%") : QStringLiteral("%p%  ") + text);
}

void Tm_WaitingDialog::CancelClicked()
{
    // All three buttons go off together, so Cancel is sent at most once from here and nothing can
    // be removed or paused afterwards.
    CancelButton->setEnabled(false);
    RemoveButton->setEnabled(false);
    PauseButton->setEnabled(false);
    emit CancelRequested();
}

void Tm_WaitingDialog::done(int result)
{
    // Records whether the program was active at the moment of closing, before the close changes
    // that.
    WasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QDialog::done(result);
}

void Tm_WaitingDialog::FormCreate()
{
    // User closes are refused from the start; dropped URLs are taken and passed on.
    CloseAllowed = 0;
    setAcceptDrops(true);
}

void Tm_WaitingDialog::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; others show as refused.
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
    // The URLs become byte paths through UrlPaths and leave through PathsDropped.
    emit PathsDropped(UrlPaths(event->mimeData()->urls()));
}

bool Tm_WaitingDialog::UserMayClose() const
{
    // A session that ends may close everything.
    return CloseAllowed == 1 || tovrane::Terminating();
}

void Tm_WaitingDialog::setVisible(bool visible)
{
    // Placed before the base class shows it, so the window appears in place rather than moving
    // afterwards.
    if (visible)
        CentreOnOwner();
    QDialog::setVisible(visible);
}

void Tm_WaitingDialog::CentreOnOwner()
{
    if (!parentWidget())
        return;
    QRect placed = rect();
    placed.moveCenter(parentWidget()->frameGeometry().center());
    // Wholly on the owner's screen, where a window manager would move it to.
    if (const QScreen* shown = parentWidget()->screen()) {
        const QRect room = shown->availableGeometry();
        // Clamped so that the whole window lies in the available area; a window larger than that
        // area keeps its left or top edge on it. For example, with room 0..1919 and a width of
        // 480, left stays between 0 and 1440.
        placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width() + 1)));
        placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height() + 1)));
    }
    move(placed.topLeft());
}

void Tm_WaitingDialog::reject()
{
    // Escape ends up here; it closes only when UserMayClose allows it.
    if (UserMayClose())
        QDialog::reject();
}

void Tm_WaitingDialog::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open against a close from the window manager.
    if (!UserMayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
