#include "ReportBox.h"

#include "FormFont.h"

#include <QMessageBox>

void ShowReport(TReportKind kind, const QString& text)
{
    const bool error = kind == TReportKind::Error;
    // No owner, so the dialog centres itself on the screen; on top like the main window.
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    error ? QStringLiteral("Error") : QStringLiteral("Information"), text, QMessageBox::Ok,
                    nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    box.setFont(FormFont());
    // Plain text: a path is never taken for markup. The box wraps a text that is too wide itself.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
