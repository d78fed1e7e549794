#include "ReportBox.h"

#include "FormFont.h"
#include "QuietDialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <utility>

namespace {

// The width of the text area, unless the screen is narrower.
constexpr int AREA_WIDTH = 480;
// What the window manager may add above and below the box: a title bar and borders.
constexpr int FRAME_ALLOWANCE = 48;
// The area shows at least this many lines, however small the screen.
constexpr int AREA_MIN_LINES = 3;

bool FirstLanguageIsChinese(const QStringList& languages)
{
    // "zh", "zh-CN", "zh-Hant-TW", "zh_TW": the language is what comes before the first separator.
    const QString language = languages.value(0).section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return language.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0;
}

// The heading up to the first line break, and the rest after it (empty when there is none).
std::pair<QString, QString> SplitHeading(const QString& text)
{
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end < 0)
        return {text, QString()};
    qsizetype rest = end + 1;
    if (text.at(end) == QLatin1Char('\r') && rest < text.size() && text.at(rest) == QLatin1Char('\n'))
        ++rest;
    return {text.left(end), text.mid(rest)};
}

// The lines text takes when it is wrapped at width.
int WrappedLines(const QString& text, const QFontMetrics& metrics, int width)
{
    int lines = 0;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 1 << 20),
                                                  Qt::TextWordWrap | Qt::TextWrapAnywhere, line);
        lines += std::max(1, bounds.height() / std::max(1, metrics.lineSpacing()));
    }
    return lines;
}

QRect AvailableScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Puts the rest of the report into a scrolling area below the heading, as high as
// REPORT_PLAIN_LINES lines where the screen has room for them.
void AddEntriesArea(QMessageBox& box, const QString& entries, const QRect& screen, int areaWidth)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    QLabel* heading = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !heading)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(heading), &row, &column, &rowSpan, &columnSpan);

    auto* area = new QPlainTextEdit(&box);
    area->setObjectName(QStringLiteral("ReportEntries"));
    area->setAccessibleName(heading->text());
    area->setFont(box.font());
    area->setReadOnly(true);
    area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    area->setPlainText(entries);
    area->setMinimumWidth(areaWidth);
    // The area sits below the heading, beside the icon: the place of an informative text.
    grid->addWidget(area, row + rowSpan, column, 1, columnSpan);

    const QFontMetrics metrics(area->font());
    const int margins = 2 * (area->frameWidth() + qRound(area->document()->documentMargin()));
    const int wanted = REPORT_PLAIN_LINES * metrics.lineSpacing() + margins;
    area->setFixedHeight(0);
    const int rest = grid->totalMinimumSize().height();
    const int room = screen.height() - FRAME_ALLOWANCE - rest;
    area->setFixedHeight(std::max(AREA_MIN_LINES * metrics.lineSpacing() + margins, std::min(wanted, room)));
}

}  // namespace

QString ReportTitle(TReportKind kind, const QStringList& languages)
{
    const bool error = kind == TReportKind::Error;
    if (FirstLanguageIsChinese(languages))
        return error ? QStringLiteral("错误") : QStringLiteral("信息");
    return error ? QStringLiteral("Error") : QStringLiteral("Information");
}

void ShowReport(TReportKind kind, const QString& text, TReportFocus focus)
{
    const bool error = kind == TReportKind::Error;
    const QRect screen = AvailableScreen();
    // No owner, so the dialog centres itself on the screen; on top like the main window.
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    ReportTitle(kind, QLocale::system().uiLanguages()), QString(), QMessageBox::Ok, nullptr,
                    Qt::Dialog | Qt::WindowStaysOnTopHint);
    box.setFont(FormFont());
    // Plain text: a path is never taken for markup. The box wraps a text that is too wide itself.
    box.setTextFormat(Qt::PlainText);
    const auto [heading, entries] = SplitHeading(text);
    const int areaWidth = std::min(AREA_WIDTH, screen.width() - 2 * FRAME_ALLOWANCE);
    if (!entries.isEmpty() && WrappedLines(entries, QFontMetrics(box.font()), areaWidth) > REPORT_PLAIN_LINES) {
        box.setText(heading);
        AddEntriesArea(box, entries, screen, areaWidth);
    } else {
        box.setText(text);
    }
    // The button row spans the box: no box is narrower than it.
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        const QMargins margins = box.layout()->contentsMargins();
        buttons->setMinimumWidth(REPORT_MIN_WIDTH - margins.left() - margins.right());
    }
    ExecDialog(box, focus == TReportFocus::Take);
}
