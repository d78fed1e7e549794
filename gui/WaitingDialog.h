#pragma once
// The borderless progress window shown while a batch runs: it draws the batch's snapshots.

#include "batch/Batch.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

class QFontMetrics;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class Tm_WaitingDialog : public QDialog {
    Q_OBJECT
public:
    explicit Tm_WaitingDialog(QWidget* owner);

    // 0: the user may not close the window; 1: closing is permitted.
    uint8_t CloseAllowed = 0;

    // The bar's range: 0 to BAR_STEPS.
    static constexpr int BAR_STEPS = 100000;
    // Lines shown at the most; one more line then says how many are left out.
    static constexpr int MAX_FILE_LINES = 6;

    // The files that have begun and not ended (one of them: its progress text and
    // step; several: how many have ended, and one line each), and the bar.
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
    // The bar has moved on to fraction of the batch.
    void ProgressChanged(double fraction);
    // Files or folders were dropped onto the window, to join the batch.
    void PathsDropped(std::vector<std::string> paths);

protected:
    // The window manager's close (Alt+F4, the close button): ignored until closing is permitted.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Each also by its name as its object name.
    QFrame* Panel1;
    QLabel* Count;
    QLabel* Process;
    // One label per line of ShowFiles, one below the other: Process first, then FileLine1,
    // FileLine2, ...; those not in use are hidden.
    QList<QLabel*> FileLines;
    // The whole batch, 0 to BAR_STEPS.
    QProgressBar* BatchProgressBar;
    QPushButton* CancelButton;
    bool WasActive = false;

    void FormCreate();
    // Moves the bar on to fraction (0 to 1) of the batch; it never goes back.
    void SetProgress(double fraction);
    // The bar's text: the percentage, then text (the time left) unless it is empty.
    void SetTimeLeft(const QString& text);
    // Count shows countText; the lines go one to a label, the first in Process. The window
    // grows or shrinks by one label's height per line.
    void ShowFiles(const QString& countText, const QStringList& lines);
    bool UserMayClose() const;
    void CancelClicked();
    // Shows text in label, elided to its width; the whole text in its tool tip then.
    void SetLineText(QLabel* label, const QString& text);
    // Places the bar and the button below lineCount lines and sizes the window to them.
    void LayOutLines(int lineCount);
    void CentreOnOwner();
};

// The current progress window; null when there is none. Used on the main thread only.
extern QPointer<Tm_WaitingDialog> m_WaitingDialog;
