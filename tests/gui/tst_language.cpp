// The windows in the user's language: English captions, progress and report texts for
// any language but Chinese, C and POSIX, and Qt's own texts in the first language.
// Runs under LANG=en_US.UTF-8.

#include "Parts.h"
#include "BatchWatcher.h"
#include "BoxCatcher.h"
#include "ChooserCatcher.h"
#include "ImageButton.h"
#include "texts/Language.h"
#include "MainForm.h"
#include "RadioGroup.h"
#include "ReportBox.h"
#include "SelectedItem.h"
#include "StartUp.h"
#include "WaitingDialog.h"
#include "error_entry.h"
#include "fake_tools.h"
#include "fake_input.h"
#include "whole_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// Qt Test runs each private slot as one test. A slot ending in _data fills the rows of the slot
// with the same name, and cleanup runs after every test and every row.
class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void userLanguageDecides();
    void englishWindow();
    void englishChoosers_data();
    void englishChoosers();
    void englishReports_data();
    void englishReports();
    void qtTextsFollowTheFirstLanguage_data();
    void qtTextsFollowTheFirstLanguage();
};

// This clears the variables the fake tools read, so a failing mux asked for by one row of
// englishReports does not carry over into the rows and tests after it.
void TestLanguage::cleanup()
{
    for (const char* name : {"FAKE_LOG", "FAKE_MP4BOX", "FAKE_MP4BOX_ON"})
        qunsetenv(name);
}

// The start-up takes the language from the environment (LANG=en_US.UTF-8 here).
void TestLanguage::userLanguageDecides()
{
    QTemporaryDir appDir;
    TBoxCatcher boxes;
    // The temporary folder is empty, so start-up must fail, and its one error box shows the
    // language start-up picked before any translation is installed here.
    QVERIFY(RunTovrane(*qApp, appDir.path().toStdString() + "/") != 0);
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Boxes[0].title, QStringLiteral("Error"));
    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("Missing \"%1/Quorvil\"").arg(appDir.path()));
}

void TestLanguage::englishWindow()
{
    // Only en-US is installed, so every caption, item, hint and label below must come out in
    // English.
    tovrane::InstallTranslations({QStringLiteral("en-US")});
    Tm_MainForm form("/nowhere/");
    QCOMPARE(form.windowTitle(), QStringLiteral("Tovrane"));
    QCOMPARE(Part<TRadioGroup>(form, "VideoRateRadio")->title(), QStringLiteral("Video frame rate"));
    QCOMPARE(Part<TRadioGroup>(form, "AudioBitrateRadio")->title(), QStringLiteral("MP3-->AAC bitrate"));
    QCOMPARE(SelectedText(*Part<TRadioGroup>(form, "VideoRateRadio")), QStringLiteral("Auto"));
    // The numeric items read the same in every language; only the first, Auto, is translated.
    QCOMPARE(Part<TRadioGroup>(form, "VideoRateRadio")->Item(1)->text(), QStringLiteral("23.976"));
    QCOMPARE(Part<TImageButton>(form, "Image1")->toolTip(), QStringLiteral("Drop PMP files or folders here, or click to choose files"));
    // The progress window is built after the translations are installed, with the form as its
    // owner.
    Tm_WaitingDialog dialog(&form);
    QCOMPARE(Part<QLabel>(dialog, "Count")->text(), QStringLiteral("File:"));
    QCOMPARE(Part<QLabel>(dialog, "Process")->text(), QStringLiteral("Step:"));
    QCOMPARE(Part<QPushButton>(dialog, "CancelButton")->text(), QStringLiteral("Cancel"));
}

void TestLanguage::englishChoosers_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("filters");  // none: not looked at
    // The patterns stay as they are: they are what the chooser filters by.
    QTest::newRow("files") << QKeySequence("Ctrl+O") << "Choose PMP files"
                           << QStringList{"PMP video (*.pmp *.PMP)", "All files (*)"};
    // The folder chooser has no filters, so the check of the filters is skipped for this row.
    QTest::newRow("folder") << QKeySequence("Ctrl+Shift+O") << "Choose a folder" << QStringList();
}

void TestLanguage::englishChoosers()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, title);
    QFETCH(QStringList, filters);
    tovrane::InstallTranslations({QStringLiteral("en-US")});
    Tm_MainForm form("/nowhere/");
    // The form is shown and made active so that the key sequence sent to its window reaches its
    // shortcuts.
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    TChooserCatcher choosers;

    QTest::keySequence(form.windowHandle(), keys);

    // Each shortcut must open exactly one chooser.
    QCOMPARE(choosers.Choosers.size(), 1);
    QCOMPARE(choosers.Choosers[0].title, title);
    if (!filters.isEmpty())
        QCOMPARE(choosers.Choosers[0].nameFilters, filters);
}

void TestLanguage::englishReports_data()
{
    QTest::addColumn<QByteArray>("failOn");  // the input whose video mux fails, if any
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");      // %1 stands for the folder of the inputs

    // The lines of a report are joined by \r. Both files convert, so the box is an information
    // box.
    QTest::newRow("two good") << QByteArray() << "Information" << "Converted 2 files\rEvery MP4 was checked frame by frame against its source";
    // FAKE_MP4BOX_ON gets this string, which holds the name of the second input, b.pmp. The report
    // then counts one file converted and one failed, and ends with the entry for b.pmp.
    QTest::newRow("second fails") << QByteArray("/.b.pmp.tovrane-") << "Error"
                                  << QStringLiteral("Errors during conversion:\r1 file converted, 1 file failed\r"
                                                    "Could not build the MP4\r[%1/b.pmp]");
}

void TestLanguage::englishReports()
{
    QFETCH(QByteArray, failOn);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // en-GB comes first and zh-CN second, so English texts are expected although a Chinese
    // translation is installed too.
    tovrane::InstallTranslations({QStringLiteral("en-GB"), QStringLiteral("zh-CN")});

    QTemporaryDir work;
    // The fake tools go in app/ under the work folder, the same folder the form is given below.
    fake_tools::Install(work.filePath("app").toStdString());
    qputenv("FAKE_LOG", QFile::encodeName(work.filePath("calls.log")));
    // Only a row with a failing input makes the fake mux fail.
    if (!failOn.isEmpty()) {
        qputenv("FAKE_MP4BOX", "fail");
        qputenv("FAKE_MP4BOX_ON", failOn);
    }
    std::vector<std::string> files;
    for (const char* name : {"a.pmp", "b.pmp"}) {
        files.push_back(QFile::encodeName(work.filePath(name)).toStdString());
        QVERIFY(testfile::write_file(files.back(), testfile::FakePmp()));
    }

    // The folder is passed with a trailing slash, as "/nowhere/" is in the other tests.
    Tm_MainForm form(QFile::encodeName(work.filePath("app") + '/').toStdString());
    form.show();
    // Both catchers are made before the batch starts, so they see all of its texts and its report.
    TBoxCatcher boxes;
    TBatchWatcher watcher;
    form.OpenFiles(files);
    // The report box comes at the end of the batch, and the batch gets up to 20 seconds to finish.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 20000);
    // After the report, the progress window must be gone as well.
    QTRY_VERIFY(!QApplication::activeModalWidget());

    // The count goes from 0 to 2 in both rows, so a file that failed still counts as done.
    QCOMPARE(watcher.CountTexts, QStringList({"Progress: 0 of 2 done", "Progress: 1 of 2 done", "Progress: 2 of 2 done"}));
    QVERIFY(watcher.StepTexts.contains(QStringLiteral("splitting video and audio")));
    QVERIFY(watcher.StepTexts.contains(QStringLiteral("building the MP4")));
    // The first file, a.pmp, converts in both rows.
    QCOMPARE(watcher.QueueStates.value(0), QStringLiteral("Converted"));
    QCOMPARE(boxes.Boxes[0].title, title);
    // Every %1 in the expected text becomes the work folder.
    QCOMPARE(boxes.Boxes[0].text, QString(text).replace(QStringLiteral("%1"), work.path()));
    QCOMPARE(boxes.Boxes[0].okText, QStringLiteral("OK"));
}

void TestLanguage::qtTextsFollowTheFirstLanguage_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("ok");       // the report box's button
    QTest::addColumn<QString>("caption");  // the frame-rate group's

    // zh-CN and zh-TW give Qt's button in simplified and in traditional Chinese. C and no language
    // at all give Qt's English OK.
    QTest::newRow("zh-CN") << QStringList{"zh-CN", "zh-Hans-CN", "zh"} << "确定" << "视频帧率";
    // A traditional Chinese language still gets the app's simplified captions.
    QTest::newRow("zh-TW") << QStringList{"zh-TW", "zh-Hant-TW"} << "確定" << "视频帧率";
    QTest::newRow("C") << QStringList{"C"} << "OK" << "视频帧率";
    // With no language, as with C, the app keeps its own Chinese captions.
    QTest::newRow("none") << QStringList() << "OK" << "视频帧率";
    // A first language that is not Chinese gives English captions and Qt's English OK, even though
    // zh-CN follows it.
    QTest::newRow("de before zh") << QStringList{"de", "zh-CN"} << "OK" << "Video frame rate";
}

void TestLanguage::qtTextsFollowTheFirstLanguage()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, ok);
    QFETCH(QString, caption);
    // The translations are installed before the form is built, and its caption is read right
    // after.
    tovrane::InstallTranslations(languages);

    Tm_MainForm form("/nowhere/");
    QCOMPARE(Part<TRadioGroup>(form, "VideoRateRadio")->title(), caption);
    TBoxCatcher boxes;
    ShowReport(TReportKind::Information, QStringLiteral("text"));
    ShowReport(TReportKind::Error, QStringLiteral("text"));
    QCOMPARE(boxes.Boxes.size(), 2);
    // The titles follow the user's language (en_US here), not the translations installed.
    QCOMPARE(boxes.Boxes[0].title, QStringLiteral("Information"));
    QCOMPARE(boxes.Boxes[1].title, QStringLiteral("Error"));
    // The button text is Qt's own, so it follows the first language installed.
    QCOMPARE(boxes.Boxes[0].okText, ok);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
