#pragma once
// The standard information and error boxes: modal, centred on the screen, one OK button.

#include <QString>

enum class TReportKind { Information, Error };

void ShowReport(TReportKind kind, const QString& text);
