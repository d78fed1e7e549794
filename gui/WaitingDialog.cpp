#include "WaitingDialog.h"

#include "FormFont.h"
#include "Terminate.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>

QPointer<Tm_WaitingDialog> m_WaitingDialog;

// The owner makes the window a transient child of the main window: where windows
// cannot place themselves (Wayland) the compositor puts it over its owner.
Tm_WaitingDialog::Tm_WaitingDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Panel1(new QFrame(this)),
      Count(new QLabel(tr("进度："), Panel1)),
      Process(new QLabel(tr("处理："), Panel1)),
      BatchProgressBar(new QProgressBar(Panel1)),
      CancelButton(new QPushButton(tr("取消"), Panel1))
{
    setWindowTitle(QStringLiteral("m_WaitingDialog"));
    setFont(FormFont());
    setFixedSize(312, 150);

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

    BatchProgressBar->setGeometry(16, 82, 281, 17);
    BatchProgressBar->setRange(0, BAR_STEPS);
    BatchProgressBar->setValue(0);

    CancelButton->setGeometry(116, 112, 80, 25);
    // Enter is no way to stop a batch: only a click (or Space on the button) is.
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &Tm_WaitingDialog::CancelClicked);

    FormCreate();
}

void Tm_WaitingDialog::SetProgress(double fraction)
{
    const int value = std::clamp(static_cast<int>(std::floor(fraction * BAR_STEPS)), 0, BAR_STEPS);
    if (value <= BatchProgressBar->value())
        return;
    BatchProgressBar->setValue(value);
    emit ProgressChanged(static_cast<double>(value) / BAR_STEPS);
}

void Tm_WaitingDialog::ShowFiles(const QString& countText, const QStringList& lines)
{
    Count->setText(countText);
    Process->setText(lines.value(0));
}

void Tm_WaitingDialog::SetTimeLeft(const QString& text)
{
    BatchProgressBar->setFormat(text.isEmpty() ? QStringLiteral("%p%") : QStringLiteral("%p%  ") + text);
}

void Tm_WaitingDialog::CancelClicked()
{
    CancelButton->setEnabled(false);
    emit CancelRequested();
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
