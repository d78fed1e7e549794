#include "ShownNames.h"

#include <QFontMetrics>

namespace {

constexpr int SHOWN_NAMES = 5;
constexpr int NAME_WIDTH = 300;

// One name at width: "…" in its middle when it is too wide.
QString ElidedName(const QString& name, const QFontMetrics& metrics, int width)
{
    return metrics.elidedText(name, Qt::ElideMiddle, width);
}

}  // namespace

QStringList ShownNames(const QStringList& names, const QFontMetrics& metrics)
{
    QStringList lines;
    for (const QString& name : names.mid(0, SHOWN_NAMES))
        lines << ElidedName(name, metrics, NAME_WIDTH);
    if (names.size() > SHOWN_NAMES)
        lines << QStringLiteral("…");
    return lines;
}
