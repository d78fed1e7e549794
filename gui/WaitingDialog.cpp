#include "WaitingDialog.h"

#include "FormFont.h"
#include "Terminate.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>

QPointer<Tm_WaitingDialog> m_WaitingDialog;

// The owner makes the window a transient child of the main window: where windows
// cannot place themselves (Wayland) the compositor puts it over its owner.
Tm_WaitingDialog::Tm_WaitingDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Panel1(new QFrame(this)),
      Count(new QLabel(tr("进度："), Panel1)),
      Process(new QLabel(tr("处理："), Panel1))
{
    setWindowTitle(QStringLiteral("m_WaitingDialog"));
    setFont(FormFont());
    setFixedSize(312, 86);

    // A raised outer and a lowered inner bevel, one pixel each.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);
    Panel1->setGeometry(rect());

    for (QLabel* label : {Count, Process}) {
        label->setFixedSize(281, 17);
        label->setWordWrap(false);
        label->setTextFormat(Qt::PlainText);
    }
    Count->move(16, 18);
    Process->move(16, 50);

    FormCreate();
}

void Tm_WaitingDialog::FormCreate()
{
    CloseAllowed = 0;
}

bool Tm_WaitingDialog::UserMayClose() const
{
    // A session that ends may close everything.
    return CloseAllowed == 1 || tovrane::Terminating();
}

void Tm_WaitingDialog::setVisible(bool visible)
{
    if (visible && parentWidget())
        move(parentWidget()->frameGeometry().center() - rect().center());
    QDialog::setVisible(visible);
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
