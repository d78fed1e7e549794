#include "ElideNames.h"

#include <QFontMetrics>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Whether the plain cut shows two different names alike: one pass, each
// shown text against the first name it stood for.
bool Alike(const QStringList& names, const QStringList& shown)
{
    QHash<QString, QString> nameOf;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto first = nameOf.constFind(shown[i]);
        if (first != nameOf.constEnd() && *first != names[i])
            return true;
        nameOf.insert(shown[i], names[i]);
    }
    return false;
}

// The length of the start that every name shares (not splitting a surrogate pair).
qsizetype SharedStart(const QStringList& names)
{
    qsizetype length = names.first().size();
    for (const QString& name : names) {
        qsizetype same = 0;
        while (same < std::min(length, name.size()) && name[same] == names.first()[same])
            ++same;
        length = same;
    }
    while (length > 0 && names.first()[length - 1].isHighSurrogate())
        --length;
    return length;
}

QStringList Reversed(const QStringList& names)
{
    QStringList reversed;
    for (const QString& name : names) {
        QString text = name;
        std::reverse(text.begin(), text.end());
        reversed << text;
    }
    return reversed;
}

// name as start + differing part + end: the differing part whole where it fits, the
// shared start and end cut in their middles to what is left of width.
QString KeepDifference(const QString& name, qsizetype start, qsizetype end, const QFontMetrics& metrics,
                       int width)
{
    const QString head = name.left(start);
    const QString middle = name.mid(start, name.size() - start - end);
    const QString tail = name.right(end);
    const int ellipsis = metrics.horizontalAdvance(QStringLiteral("…"));
    const int middleWidth = metrics.horizontalAdvance(middle);
    // Room for at least an ellipsis on either side.
    if (middleWidth + 2 * ellipsis > width)
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    const int rest = width - middleWidth;
    const int headWidth = std::min(metrics.horizontalAdvance(head), rest / 2);
    const QString shownHead = metrics.elidedText(head, Qt::ElideMiddle, headWidth);
    const QString shownTail =
        metrics.elidedText(tail, Qt::ElideMiddle, rest - metrics.horizontalAdvance(shownHead));
    return shownHead + middle + shownTail;
}

}  // namespace

QStringList ElidedNames(const QStringList& names, const QFontMetrics& metrics, int width)
{
    QStringList shown;
    for (const QString& name : names)
        shown << metrics.elidedText(name, Qt::ElideMiddle, width);
    if (!Alike(names, shown))
        return shown;
    // What the names share is cut from what differs between the distinct ones only.
    const QStringList distinct = QSet<QString>(names.begin(), names.end()).values();
    const qsizetype start = SharedStart(distinct);
    qsizetype end = SharedStart(Reversed(distinct));
    // Nor a pair split at the end's start.
    const QString& first = distinct.first();
    while (end > 0 && first[first.size() - end].isLowSurrogate())
        --end;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (metrics.horizontalAdvance(names[i]) <= width)
            continue;
        const qsizetype shownEnd = std::min(end, names[i].size() - start);
        shown[i] = KeepDifference(names[i], start, shownEnd, metrics, width);
    }
    return shown;
}
