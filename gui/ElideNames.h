#pragma once
// Names cut to a width so that they stay told apart.

#include <QStringList>

class QFontMetrics;

// Each name as one line of width: one that is too wide loses its middle to "…". Where
// that would show two different names alike (they share a long start and end), the part
// in which they differ stays, with the start and the end of what they share around it.
QStringList ElidedNames(const QStringList& names, const QFontMetrics& metrics, int width);
