#pragma once
// The borderless progress window shown modally while a batch runs.

#include <QDialog>
#include <QPointer>
#include <cstdint>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class Tm_WaitingDialog : public QDialog {
    Q_OBJECT
public:
    explicit Tm_WaitingDialog(QWidget* owner);

    QFrame* Panel1;
    QLabel* Count;
    QLabel* Process;
    // The whole batch, 0 to BAR_STEPS.
    QProgressBar* BatchProgressBar;
    QPushButton* CancelButton;
    // 0: the user may not close the window; 1: closing is permitted.
    uint8_t CloseAllowed = 0;

    static constexpr int BAR_STEPS = 100000;
    // Count shows countText, and the lines show one a label, the first in Process.
    void ShowFiles(const QString& countText, const QStringList& lines);
    // The bar's text: the percentage, and the time left after it when text is not empty.
    void SetTimeLeft(const QString& text);
    // Moves the bar on to fraction (0 to 1) of the batch; it never goes back.
    void SetProgress(double fraction);

    // Escape: ignored until closing is permitted.
    void reject() override;
    // Centred on the owner: Qt's own placement allows for a title bar that this window lacks.
    void setVisible(bool visible) override;

signals:
    // The user asked to stop the batch (once: the button is disabled then).
    void CancelRequested();
    // The bar has moved on to fraction of the batch.
    void ProgressChanged(double fraction);

protected:
    // The window manager's close (Alt+F4, the close button): ignored until closing is permitted.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    bool UserMayClose() const;
    void CancelClicked();
};

// The current progress window; null when there is none. Used on the main thread only.
extern QPointer<Tm_WaitingDialog> m_WaitingDialog;
