#include "ReportBox.h"

#include "FileManager.h"
#include "FormFont.h"
#include "QuietDialog.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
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

// A message box that copies the whole report, and, once shown with its entries area,
// can be resized: the area takes what the box gains.
class TReportMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // What Ctrl+C copies.
    QString WholeText;
    // The entries area and the least height it keeps; none for a short report.
    QPlainTextEdit* Area = nullptr;
    int AreaLeastHeight = 0;

protected:
    bool event(QEvent* event) override
    {
        // QMessageBox fixes its size again at every layout request; once released, the user's size stays.
        if (Released && event->type() == QEvent::LayoutRequest)
            return QDialog::event(event);
        return QMessageBox::event(event);
    }

    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!Area || Released)
            return;
        Released = true;
        Area->setMinimumHeight(AreaLeastHeight);
        Area->setMaximumHeight(QWIDGETSIZE_MAX);
        Area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(width(), height() - Area->height() + AreaLeastHeight);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setSizeGripEnabled(true);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(WholeText);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    bool Released = false;
};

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
// REPORT_AREA_LINES lines where the screen has room for them; the rows below keep their height.
void AddEntriesArea(TReportMessageBox& box, const QString& entries, const QRect& screen, int areaWidth)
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
    for (int other = 0; other < grid->rowCount(); ++other)
        grid->setRowStretch(other, other == row + rowSpan ? 1 : 0);

    const QFontMetrics metrics(area->font());
    const int margins = 2 * (area->frameWidth() + qRound(area->document()->documentMargin()));
    const int wanted = REPORT_AREA_LINES * metrics.lineSpacing() + margins;
    area->setFixedHeight(0);
    const int rest = grid->totalMinimumSize().height();
    const int room = screen.height() - FRAME_ALLOWANCE - rest;
    box.AreaLeastHeight = AREA_MIN_LINES * metrics.lineSpacing() + margins;
    box.Area = area;
    // Fixed until the box is shown, so that it is sized for it.
    area->setFixedHeight(std::max(box.AreaLeastHeight, std::min(wanted, room)));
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
    ShowBatchReport(kind, text, {}, focus);
}

std::vector<std::string> ShowBatchReport(TReportKind kind, const QString& text, const TReportOffer& offer,
                                         TReportFocus focus)
{
    const bool error = kind == TReportKind::Error;
    const QRect screen = AvailableScreen();
    // No owner, so the dialog centres itself on the screen; on top like the main window.
    TReportMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    ReportTitle(kind, QLocale::system().uiLanguages()), QString(), QMessageBox::Ok, nullptr,
                    Qt::Dialog | Qt::WindowStaysOnTopHint);
    box.setFont(FormFont());
    // Plain text: a path is never taken for markup. The box wraps a text that is too wide itself.
    box.setTextFormat(Qt::PlainText);
    box.WholeText = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const auto [heading, entries] = SplitHeading(text);
    const int areaWidth = std::min(AREA_WIDTH, screen.width() - 2 * FRAME_ALLOWANCE);
    if (!entries.isEmpty() && WrappedLines(entries, QFontMetrics(box.font()), areaWidth) > REPORT_PLAIN_LINES) {
        box.setText(heading);
        AddEntriesArea(box, entries, screen, areaWidth);
    } else {
        box.setText(text);
    }
    if (!offer.FirstMp4.isEmpty()) {
        QPushButton* open = box.addButton(QCoreApplication::translate("ReportBox", "打开文件夹"), QMessageBox::ActionRole);
        open->setObjectName(QStringLiteral("OpenFolder"));
        // It leaves the box open: the button box would close it.
        QObject::disconnect(open, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(open, &QAbstractButton::clicked, [file = offer.FirstMp4] { ShowInFileManager(file); });
    }
    QPushButton* retry = nullptr;
    if (!offer.Retry.empty()) {
        retry = box.addButton(QCoreApplication::translate("ReportBox", "重试失败的文件"), QMessageBox::AcceptRole);
        retry->setObjectName(QStringLiteral("RetryFailed"));
    }
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // The button row spans the box: no box is narrower than it.
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        const QMargins margins = box.layout()->contentsMargins();
        buttons->setMinimumWidth(REPORT_MIN_WIDTH - margins.left() - margins.right());
    }
    ExecDialog(box, focus == TReportFocus::Take);
    if (retry && box.clickedButton() == retry)
        return offer.Retry;
    return {};
}
