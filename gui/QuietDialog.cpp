/*
 * Runs a dialog to its answer without activating it. It shows the dialog non-modally with
 * WA_ShowWithoutActivating, then runs a local event loop that a hide, a Destroy event or
 * finished() ends, and returns the dialog's own result().
 */
#include "QuietDialog.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace {

// Ends the loop when the dialog is hidden by any means, as exec() ends then.
class THideWatcher : public QObject {
public:
    explicit THideWatcher(QEventLoop& loop) : Loop(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)
            Loop.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& Loop;
};

}  // namespace

int ExecWithoutFocus(QDialog& dialog)
{
    dialog.setWindowModality(Qt::NonModal);
    dialog.setAttribute(Qt::WA_ShowWithoutActivating);
    QEventLoop loop;
    THideWatcher watcher(loop);
    QPointer<QDialog> guard(&dialog);
    dialog.installEventFilter(&watcher);
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    // A dialog already hidden during show() would leave the loop waiting for a hide that has
    // passed.
    if (dialog.isVisible())
        loop.exec(QEventLoop::DialogExec);
    // The dialog was deleted meanwhile, so nothing of it may be touched.
    if (!guard)
        return QDialog::Rejected;
    dialog.removeEventFilter(&watcher);
    return dialog.result();
}

int ExecDialog(QDialog& dialog, bool takeFocus)
{
    return takeFocus ? dialog.exec() : ExecWithoutFocus(dialog);
}
