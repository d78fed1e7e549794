/*
 * Lists at most the first five names, each elided to 300 pixels by ElidedNames, and adds "…" when
 * any were left out.
 */
#include "ShownNames.h"

#include "ElideNames.h"

#include <QFontMetrics>

namespace {

constexpr int SHOWN_NAMES = 5;
constexpr int NAME_WIDTH = 300;

}  // namespace

QStringList ShownNames(const QStringList& names, const QFontMetrics& metrics)
{
    QStringList lines = ElidedNames(names.mid(0, SHOWN_NAMES), metrics, NAME_WIDTH);
    if (names.size() > SHOWN_NAMES)
        lines << QStringLiteral("…");
    return lines;
}
