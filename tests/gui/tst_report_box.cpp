// The report box: it fits the screen (this suite runs on a 1024 x 768 one), long reports
// scroll in a text area below the heading and can be copied, no box is narrower than
// 320 px, and the titles follow the user's language. The runs named report_titles_*
// check the titles under LANG=zh_CN, zh_TW, en_US and C (EXPECTED_TITLES: zh or en).

#include "BoxCatcher.h"
#include "DropEvent.h"
#include "MainForm.h"
#include "fake_input.h"
#include "fake_tools.h"
#include "whole_file.h"
#include "ReportBox.h"
#include "StartUp.h"
#include "error_entry.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

Q_DECLARE_METATYPE(TReportKind)

namespace {

const QString HEADING = QStringLiteral("转换中发生错误...........................");

// The report of a batch of 60 failed files and 2 good ones: the heading, an entry of two
// lines for each failure, then the converted count.
QString SixtyFailuresReport()
{
    QString text = HEADING + QLatin1Char('\r');
    for (int i = 1; i <= 60; ++i)
        text += ErrorEntry(QStringLiteral("/home/user/视频/第%1集 - a rather long name.pmp").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("导出视频数据失败..."));
    return text + QStringLiteral("2 个文件已转换");
}

// A report with lines entries below the heading.
QString ReportOfLines(int lines)
{
    QString text = HEADING;
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("\r[/v/%1.pmp]").arg(i);
    return text;
}

// Runs inspect on the box that show() puts up, then closes it with its OK button.
void InspectBox(const std::function<void()>& show, const std::function<void(QMessageBox&)>& inspect)
{
    bool inspected = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (inspected)
            return;
        QMessageBox* box = ShownBox();
        if (!box)
            return;
        inspected = true;
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // Qt sizes the box when it is shown; let a late resize come in first.
        QTest::qWait(50);
        inspect(*box);
        box->button(QMessageBox::Ok)->click();
    });
    timer.start(20);
    show();
    QVERIFY2(inspected, "no box was shown");
}

// The box of a long report fits the screen with its OK button, and its entries
// (text without the heading) scroll in the area below the heading.
void CheckLongReport(QMessageBox& box, const QString& text)
{
    const QRect screen = box.screen()->availableGeometry();
    QVERIFY2(screen.contains(box.frameGeometry()),
             qPrintable(QStringLiteral("box %1 x %2 at %3, %4").arg(box.frameGeometry().width())
                            .arg(box.frameGeometry().height()).arg(box.frameGeometry().x()).arg(box.frameGeometry().y())));
    QPushButton* ok = qobject_cast<QPushButton*>(box.button(QMessageBox::Ok));
    QVERIFY(ok && ok->isVisible());
    const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    QVERIFY(screen.contains(okOnScreen));
    QVERIFY(box.geometry().contains(okOnScreen));

    // The heading above, the entries (and the last line) in the area below it.
    QCOMPARE(box.text(), HEADING);
    QPlainTextEdit* area = EntriesArea(&box);
    QVERIFY(area);
    QVERIFY(area->isVisible());
    QVERIFY(area->isReadOnly());
    QVERIFY(area->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(area->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QVERIFY(area->mapTo(&box, QPoint(0, 0)).y() >
            box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->geometry().bottom());
    QVERIFY(area->mapTo(&box, QPoint(0, area->height())).y() <= ok->mapTo(&box, QPoint(0, 0)).y());
    QCOMPARE(HEADING + QLatin1Char('\r') + area->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('\r')), text);
    QVERIFY(area->width() >= 320);

    // The area scrolls to its last line.
    QScrollBar* bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(bar->value() > bar->maximum() / 2);
    QVERIFY(area->viewport()->rect().contains(area->cursorRect()));
    QCOMPARE(area->textCursor().block().text(), text.section(QLatin1Char('\r'), -1));
    area->verticalScrollBar()->setValue(0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 4));
    QVERIFY(bar->value() > 0);
}

}  // namespace

class TestReportBox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void longReportFitsTheScreen();
    void batchOfSixtyFailuresAndTwoGood();
    void entriesCanBeCopied();
    void fifteenLinesStayPlain_data();
    void fifteenLinesStayPlain();
    void neverNarrowerThan320_data();
    void neverNarrowerThan320();
    void titles_data();
    void titles();
    void titlesFollowTheUserLanguage();
};

void TestReportBox::init()
{
    if (QTest::currentTestFunction() != QByteArray("titlesFollowTheUserLanguage") &&
        QGuiApplication::primaryScreen()->size() != QSize(1024, 768))
        QSKIP("needs the 1024 x 768 screen of gui.report_box");
}

void TestReportBox::longReportFitsTheScreen()
{
    const QString text = SixtyFailuresReport();
    InspectBox([&] { ShowReport(TReportKind::Error, text); }, [&](QMessageBox& box) { CheckLongReport(box, text); });
}

// The same through a batch of the window: 60 files that are no PMP files, then 2 good ones.
void TestReportBox::batchOfSixtyFailuresAndTwoGood()
{
    QTemporaryDir work;
    const std::string app = work.filePath("app").toStdString();
    fake_tools::Install(app);
    Tm_MainForm form(app + "/");
    form.show();
    QList<QUrl> urls;
    // The counts first, then the one cause and its files.
    QString text = HEADING + QStringLiteral("\r已转换 2 个文件，60 个文件失败\r不是 PMP 文件");
    for (int i = 1; i <= 62; ++i) {
        const QString path = work.filePath(QStringLiteral("%1.pmp").arg(i, 2, 10, QLatin1Char('0')));
        testfile::write_file(path.toStdString(), i <= 60 ? std::string("no PMP file\n") : testfile::FakePmp());
        urls << QUrl::fromLocalFile(path);
        if (i <= 60)
            text += QStringLiteral("\r[") + path + QLatin1Char(']');
    }
    bool shown = false;
    InspectBox(
        [&] {
            QVERIFY(Drop(form, urls));
            QTRY_VERIFY_WITH_TIMEOUT(shown, 60000);
        },
        [&](QMessageBox& box) {
            shown = true;
            CheckLongReport(box, text);
        });
}

void TestReportBox::entriesCanBeCopied()
{
    QGuiApplication::clipboard()->clear();
    InspectBox([] { ShowReport(TReportKind::Error, SixtyFailuresReport()); }, [](QMessageBox& box) {
        QPlainTextEdit* area = EntriesArea(&box);
        QVERIFY(area);
        // The keyboard selects the second entry's path line; Ctrl+C copies it, and only it.
        area->setFocus();
        QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_Down);
        QTest::keyClick(area, Qt::Key_Down);
        QTest::keyClick(area, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("[/home/user/视频/第02集 - a rather long name.pmp]"));
        // A selection by the mouse too.
        area->moveCursor(QTextCursor::Start);
        const QRect first = area->cursorRect();
        QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 3, first.center().y()));
        QVERIFY(area->textCursor().hasSelection());
    });
}

void TestReportBox::fifteenLinesStayPlain_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("15") << 15 << false;
    QTest::newRow("16") << 16 << true;
}

void TestReportBox::fifteenLinesStayPlain()
{
    QFETCH(int, lines);
    QFETCH(bool, scrolls);
    TBoxCatcher boxes;
    const QString text = ReportOfLines(lines);
    ShowReport(TReportKind::Error, text);
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Boxes[0].scrolls, scrolls);
    QCOMPARE(boxes.Boxes[0].text, text);
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(boxes.Boxes[0].frame));
}

void TestReportBox::neverNarrowerThan320_data()
{
    QTest::addColumn<TReportKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("Information, English") << TReportKind::Information << "Converted 1 file";
    QTest::newRow("Error, short") << TReportKind::Error << "x";
    QTest::newRow("Information, Chinese") << TReportKind::Information << QStringLiteral("恭喜你，成功转换了 1 个文件");
}

void TestReportBox::neverNarrowerThan320()
{
    QFETCH(TReportKind, kind);
    QFETCH(QString, text);
    InspectBox([&] { ShowReport(kind, text); }, [&](QMessageBox& box) {
        QVERIFY2(box.width() >= REPORT_MIN_WIDTH, qPrintable(QString::number(box.width())));
        QCOMPARE(box.text(), text);
        QVERIFY(!EntriesArea(&box));
    });
}

void TestReportBox::titles_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("error");
    const QString info = QStringLiteral("信息"), error = QStringLiteral("错误");
    QTest::newRow("zh_CN") << QStringList{"zh-CN", "zh-Hans-CN", "zh"} << info << error;
    QTest::newRow("zh_TW") << QStringList{"zh-TW", "zh-Hant-TW"} << info << error;
    QTest::newRow("zh_HK, then English") << QStringList{"zh-HK", "zh-Hant-HK", "en"} << info << error;
    QTest::newRow("zh alone") << QStringList{"zh"} << info << error;
    QTest::newRow("zh_TW with underscore") << QStringList{"zh_TW"} << info << error;
    QTest::newRow("en_US") << QStringList{"en-US", "en-Latn-US", "en"} << "Information" << "Error";
    QTest::newRow("C") << QStringList{"C"} << "Information" << "Error";
    QTest::newRow("POSIX") << QStringList{"POSIX"} << "Information" << "Error";
    QTest::newRow("none") << QStringList() << "Information" << "Error";
    QTest::newRow("de before zh") << QStringList{"de-DE", "zh-CN"} << "Information" << "Error";
    QTest::newRow("not zh: zu") << QStringList{"zu-ZA"} << "Information" << "Error";
}

void TestReportBox::titles()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, information);
    QFETCH(QString, error);
    QCOMPARE(ReportTitle(TReportKind::Information, languages), information);
    QCOMPARE(ReportTitle(TReportKind::Error, languages), error);
}

// The boxes as the program shows them, the start-up box for a missing tool included,
// in the language of the environment.
void TestReportBox::titlesFollowTheUserLanguage()
{
    const QByteArray expected = qgetenv("EXPECTED_TITLES");
    if (expected.isEmpty())
        QSKIP("runs as gui.report_titles_*, which set LANG and EXPECTED_TITLES");
    const bool chinese = expected == "zh";
    const QString information = chinese ? QStringLiteral("信息") : QStringLiteral("Information");
    const QString error = chinese ? QStringLiteral("错误") : QStringLiteral("Error");

    TBoxCatcher boxes;
    QTemporaryDir appDir;
    QVERIFY(RunTovrane(*qApp, appDir.path().toStdString() + "/") != 0);
    ShowReport(TReportKind::Information, QStringLiteral("text"));
    ShowReport(TReportKind::Error, ReportOfLines(40));
    QCOMPARE(boxes.Boxes.size(), 3);
    QCOMPARE(boxes.Boxes[0].title, error);
    QCOMPARE(int(boxes.Boxes[0].icon), int(QMessageBox::Critical));
    QCOMPARE(boxes.Boxes[1].title, information);
    QCOMPARE(boxes.Boxes[2].title, error);
}

QTEST_MAIN(TestReportBox)
#include "tst_report_box.moc"
