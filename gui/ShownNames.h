#pragma once
// Names listed in a question: the first few, elided so that they stay told apart.

#include <QStringList>

class QFontMetrics;

// The first five names, each elided to 300 pixels of metrics as ElidedNames
// does, then a line "…" when there are more.
QStringList ShownNames(const QStringList& names, const QFontMetrics& metrics);
