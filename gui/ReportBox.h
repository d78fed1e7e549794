#pragma once
// The standard information and error boxes: centred on the screen, one OK button, never
// taller than the screen; long reports scroll inside them, in a box that can be resized.
// Ctrl+C copies the whole report.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

enum class TReportKind { Information, Error };

// Whether the box takes the focus: Take shows it modally, as ever; Leave, for a batch
// that ends while another program is active, keeps the keyboard with that program.
enum class TReportFocus { Take, Leave };

// Lines of a report shown as they are; beyond that they go into a scrolling text area.
constexpr int REPORT_PLAIN_LINES = 15;
// The lines that area shows where the screen has room.
constexpr int REPORT_AREA_LINES = 20;
// No box is narrower, so that the title bar has room for its title.
constexpr int REPORT_MIN_WIDTH = 320;

// The box's title in languages (as QLocale::uiLanguages() gives them, first the one the
// user wants most): "信息" and "错误" when the first is Chinese of any region or script,
// "Information" and "Error" otherwise, C, POSIX and none included. Chosen from the
// language, not through tr(): under C nothing is translated, and a Chinese source text
// would stay Chinese under any translation.
QString ReportTitle(TReportKind kind, const QStringList& languages);

// The first line of text (the heading) is the box's text; when the rest needs more than
// REPORT_PLAIN_LINES lines, it goes into a scrolling, read-only, selectable text area
// below the heading. The title follows the user's language (QLocale::system()).
void ShowReport(TReportKind kind, const QString& text, TReportFocus focus = TReportFocus::Take);

// What the report of a batch offers beside OK.
struct TReportOffer {
    // "打开文件夹" shows it in the file manager, and the box stays; empty: no such button.
    QString FirstMp4;
    // "重试失败的文件" closes the box and gives them back; empty: no such button.
    std::vector<std::string> Retry;
};

// ShowReport with the buttons of offer; the files to try again, none unless
// "重试失败的文件" closed the box.
std::vector<std::string> ShowBatchReport(TReportKind kind, const QString& text, const TReportOffer& offer,
                                         TReportFocus focus);
