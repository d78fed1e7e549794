#pragma once
// Names listed in a question: the first few, each elided in its middle.

#include <QStringList>

class QFontMetrics;

// The first five names, each elided in its middle to 300 pixels of metrics,
// then a line "…" when there are more.
QStringList ShownNames(const QStringList& names, const QFontMetrics& metrics);
