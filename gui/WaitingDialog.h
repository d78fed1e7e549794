#pragma once
// The borderless progress window shown while a batch runs: it draws the batch's snapshots.
// A batch of one file shows that file and its step; once it has a second file, the window
// turns for good into the queue look: every file of the batch in a list, with buttons to
// remove a waiting file and to pause, in one size that stays while the batch runs.

#include "batch/Batch.h"

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

class QFontMetrics;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;
class TQueueModel;

class Tm_WaitingDialog : public QDialog {
    Q_OBJECT
public:
    explicit Tm_WaitingDialog(QWidget* owner);

    // 0: the user may not close the window; 1: closing is permitted.
    uint8_t CloseAllowed = 0;

    // The bar's range: 0 to BAR_STEPS.
    static constexpr int BAR_STEPS = 100000;
    // Rows of the queue shown at once; it scrolls for more.
    static constexpr int QUEUE_ROWS = 8;

    // The running file and its step, or the queue; the bar and the time left.
    void Draw(const tovrane::TBatchSnapshot& snapshot);

    // text as one line of width: when it is too wide, its file name loses its middle to "…"
    // (between whole characters), so that the count " (i/N)" and the step after it stay.
    static QString ElidedLine(const QString& text, const QFontMetrics& metrics, int width);

    // Closing is permitted and the window closes: the batch has ended.
    void Finish();
    // Escape: ignored until closing is permitted.
    void reject() override;
    // Notes whether Tovrane was the active program before the window goes.
    void done(int result) override;
    // Tovrane was the active program when the window closed: read before the
    // close, since the program is briefly inactive while the focus moves back.
    bool ActiveWhenClosed() const { return WasActive; }
    // Centred on the owner: Qt's own placement allows for a title bar that this window lacks.
    void setVisible(bool visible) override;

signals:
    // The user asked to stop the batch (once: the button is disabled then).
    void CancelRequested();
    // The user took these waiting files out of the batch.
    void RemoveRequested(std::vector<tovrane::TFileId> files);
    // The user asked to pause the batch (true) or to go on (false).
    void PauseRequested(bool pause);
    // The bar has moved on to fraction of the batch.
    void ProgressChanged(double fraction);
    // Files or folders were dropped onto the window, to join the batch.
    void PathsDropped(std::vector<std::string> paths);

protected:
    // The window manager's close (Alt+F4, the close button): ignored until closing is permitted.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Each also by its name as its object name.
    QFrame* Panel1;
    QLabel* Count;
    QLabel* Process;
    // The whole batch, 0 to BAR_STEPS.
    QProgressBar* BatchProgressBar;
    QPushButton* CancelButton;
    // The queue look's parts, hidden before it.
    TQueueModel* QueueModel;
    QTreeView* Queue;
    QPushButton* RemoveButton;
    QPushButton* PauseButton;
    bool QueueLook = false;
    bool Paused = false;
    // The running files as last drawn: the list scrolls to them when they change.
    std::vector<tovrane::TFileId> Running;
    bool WasActive = false;

    void FormCreate();
    // Turns to the queue look: sized and placed once, for the rest of the batch.
    void ShowQueue(const tovrane::TBatchSnapshot& snapshot);
    void DrawQueue(const tovrane::TBatchSnapshot& snapshot);
    // The waiting files among the selected rows.
    std::vector<tovrane::TFileId> SelectedWaiting() const;
    void RemoveClicked();
    void PauseClicked();
    // Moves the bar on to fraction (0 to 1) of the batch; it never goes back.
    void SetProgress(double fraction);
    // The bar's text: the percentage, then text (the time left) unless it is empty.
    void SetTimeLeft(const QString& text);
    bool UserMayClose() const;
    void CancelClicked();
    // Shows text in label, elided to its width; the whole text in its tool tip then.
    void SetLineText(QLabel* label, const QString& text);
    void CentreOnOwner();
};

// The current progress window; null when there is none. Used on the main thread only.
extern QPointer<Tm_WaitingDialog> m_WaitingDialog;
