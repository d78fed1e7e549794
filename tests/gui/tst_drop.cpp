// Drops onto the main window, converted with the fake tools: progress texts, reports,
// settings, the paths handed on (folders as their PMP files), and what the user cannot
// do while a batch runs. Files and folders chosen from the window, as drops of them.

#include "Parts.h"
#include "BatchWatcher.h"
#include "BoxCatcher.h"
#include "ChooserCatcher.h"
#include "scoped_mount.h"
#include "DropEvent.h"
#include "JobsSetting.h"
#include "ImageButton.h"
#include "MainForm.h"
#include "RadioGroup.h"
#include "SelectedItem.h"
#include "fake_tools.h"
#include "pmp_tree.h"
#include "process_list.h"
#include "fake_input.h"
#include "whole_file.h"
#include "error_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <QFileInfo>
#include <QtTest>
#include <algorithm>
#include <unistd.h>

namespace {

const char* const FAKE_SETTINGS[] = {"FAKE_QUORVIL_OUTPUT", "FAKE_MP4BOX",       "FAKE_MP4BOX_ON",
                                     "FAKE_QUORVIL_SLEEP",  "FAKE_QUORVIL_SLEEP_ON", "FAKE_MP4BOX_SLEEP"};

// The multiplexer fails for the input named failOn; none when it is empty.
void FailMuxOn(const QByteArray& failOn)
{
    if (failOn.isEmpty())
        return;
    qputenv("FAKE_MP4BOX", "fail");
    // Its work folder is named after it.
    qputenv("FAKE_MP4BOX_ON", "/." + failOn + ".tovrane-");
}

// The report's heading when a file failed, and the message of a failed mux.
const QString FAILED = QStringLiteral("转换中发生错误...........................\r");
const QString MUX_FAILED = QStringLiteral("合成MP4失败...");
const QStringList PMP_FILTERS{QStringLiteral("PMP 视频 (*.pmp *.PMP)"), QStringLiteral("所有文件 (*)")};

}  // namespace

class TestDrop : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void report_data();
    void report();
    void nameWithANulByteIsNoLocalFile();
    void settingsReachTheTools_data();
    void settingsReachTheTools();
    void pathsHandedOnInOrder();
    void folderStandsForItsPmpFiles();
    void userCannotCloseTheProgressWindow();
    void chosenDuringBatchJoins_data();
    void chosenDuringBatchJoins();
    void reportWaitsForAnOpenChooser();
    void barOnlyRisesAndEndsFull();
    void severalAtOnce_data();
    void severalAtOnce();
    void dropOntoTheProgressWindowJoins();
    void joinedFilesAskBeforeReplacing_data();
    void joinedFilesAskBeforeReplacing();
    void cancel_data();
    void cancel();
    void replaceQuestion_data();
    void replaceQuestion();
    void readOnlySourceFolder_data();
    void readOnlySourceFolder();
    void choosersOpen_data();
    void choosersOpen();
    void chosenPathsConvert_data();
    void chosenPathsConvert();
    void choosersStartAtLastBatch_data();
    void choosersStartAtLastBatch();

private:
    QString MakeInput(const QString& name);
    QList<QUrl> MakeInputs(const QStringList& names);
    // Drops the URLs and returns once the batch's report box has been closed.
    void RunBatch(const QList<QUrl>& urls);
    std::vector<fake_tools::Call> Calls(const std::string& tool) const;
    // As the user's keys come, to the window's focus; no keys: a click on the picture.
    void Press(const QKeySequence& keys);
    // Where the chooser of these keys starts, cancelled at once.
    QString StartFolder(const QKeySequence& keys);

    std::unique_ptr<QTemporaryDir> Work;
    std::unique_ptr<Tm_MainForm> Form;
    std::unique_ptr<TBoxCatcher> Boxes;
};

void TestDrop::init()
{
    Work = std::make_unique<QTemporaryDir>();
    QVERIFY(Work->isValid());
    QVERIFY(QDir(Work->path()).mkpath("app") && QDir(Work->path()).mkpath("in"));
    fake_tools::Install(Work->filePath("app").toStdString());
    qputenv("FAKE_LOG", QFile::encodeName(Work->filePath("calls.log")));
    for (const char* name : FAKE_SETTINGS)
        qunsetenv(name);

    Form = std::make_unique<Tm_MainForm>(QFile::encodeName(Work->filePath("app") + '/').toStdString());
    Form->show();
    Form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    Boxes = std::make_unique<TBoxCatcher>();
}

void TestDrop::cleanup()
{
    Boxes.reset();
    Form.reset();
    Work.reset();
}

QString TestDrop::MakeInput(const QString& name)
{
    const QString path = Work->filePath("in/" + name);
    QDir().mkpath(name.endsWith('/') ? path : QFileInfo(path).path());
    if (!name.endsWith('/'))
        testfile::write_file(QFile::encodeName(path).toStdString(), testfile::FakePmp());
    return path;
}

QList<QUrl> TestDrop::MakeInputs(const QStringList& names)
{
    QList<QUrl> urls;
    for (const QString& name : names)
        urls.append(QUrl::fromLocalFile(MakeInput(name)));
    return urls;
}

void TestDrop::RunBatch(const QList<QUrl>& urls)
{
    QVERIFY(Drop(*Form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 20000);
    // The report was the drop handler's last wait; it has returned once nothing is modal.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

std::vector<fake_tools::Call> TestDrop::Calls(const std::string& tool) const
{
    std::vector<fake_tools::Call> calls;
    for (const auto& call : fake_tools::ReadLog(Work->filePath("calls.log").toStdString()))
        if (call.at(0) == tool)
            calls.push_back(call);
    return calls;
}

void TestDrop::Press(const QKeySequence& keys)
{
    if (keys.isEmpty())
        QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, Part<TImageButton>(*Form, "Image1")->geometry().center());
    else
        QTest::keySequence(Form->windowHandle(), keys);
}

QString TestDrop::StartFolder(const QKeySequence& keys)
{
    // A window the user goes back to after a box or a chooser.
    Form->activateWindow();
    if (!QTest::qWaitForWindowActive(Form.get()))
        return QStringLiteral("the window is not active");
    TChooserCatcher choosers;
    Press(keys);
    return choosers.Choosers.size() == 1 ? choosers.Choosers[0].folder : QStringLiteral("no chooser");
}

void TestDrop::report_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("failOn");  // the input whose video mux fails, if any
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");       // %1 stands for the folder of the inputs

    const QStringList three{"a.pmp", "b.pmp", "c.pmp"};
    QTest::newRow("second of three fails")
        << three << QByteArray("b.pmp") << true
        << FAILED + QStringLiteral("已转换 2 个文件，1 个文件失败\r") + MUX_FAILED + QStringLiteral("\r[%1/b.pmp]");
    QTest::newRow("three good") << three << QByteArray() << false << QStringLiteral("恭喜你，成功转换了 3 个文件\r每个 MP4 都已逐帧与源文件核对");
    QTest::newRow("nothing dropped") << QStringList() << QByteArray() << false
                                     << QStringLiteral("没有找到 PMP 文件");
}

void TestDrop::report()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, failOn);
    QFETCH(bool, error);
    QFETCH(QString, text);
    FailMuxOn(failOn);
    TBatchWatcher watcher;

    RunBatch(MakeInputs(files));

    // Several files: the queue from the start, with the count of those that have ended.
    QStringList expectedCounts;
    if (files.isEmpty())
        expectedCounts.append(QStringLiteral("进度："));
    for (int i = 0; i <= files.size() && !files.isEmpty(); ++i)
        expectedCounts.append(QStringLiteral("进度：已完成 %1/%2").arg(i).arg(files.size()));
    QCOMPARE(watcher.CountTexts, expectedCounts);
    if (!files.isEmpty()) {
        QVERIFY(watcher.StepTexts.contains(QStringLiteral("分离视频和音频数据")));
        QVERIFY(watcher.StepTexts.contains(QStringLiteral("合成MP4")));
    }

    const TCaughtBox& box = Boxes->Boxes.at(0);
    QCOMPARE(box.title, error ? QStringLiteral("Error") : QStringLiteral("Information"));
    QCOMPARE(box.icon, error ? QMessageBox::Critical : QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.text, text.arg(Work->filePath("in")));
    QCOMPARE(Calls("Quorvil").size(), size_t(files.size()));
}

// Cut at its NUL byte the name would be clip.pmp's, which the cleanup of its work files would remove.
void TestDrop::nameWithANulByteIsNoLocalFile()
{
    const QString clip = MakeInput("clip.pmp");
    const QUrl url(QUrl::fromLocalFile(clip).toString() + "%00");
    QVERIFY(url.isLocalFile());
    RunBatch({url});
    QCOMPARE(Boxes->Boxes.at(0).text,
             FAILED + QStringLiteral("已转换 0 个文件，1 个文件失败\r不是本地文件\r[") + url.toString() + QLatin1Char(']'));
    QVERIFY(Calls("Quorvil").empty());
    QVERIFY(testfile::read_file(QFile::encodeName(clip).toStdString()) == testfile::FakePmp());
    QCOMPARE(QDir(Work->filePath("in")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"clip.pmp"});
}

void TestDrop::settingsReachTheTools_data()
{
    QTest::addColumn<int>("bitrateItem");
    QTest::addColumn<int>("rateItem");
    QTest::addColumn<QString>("bitrate");
    QTest::addColumn<QString>("rate");
    // The first rate reads the header; this input has none, so it is 23.976.
    QTest::newRow("defaults") << 0 << 0 << "128000" << "23.976";
    QTest::newRow("192K, 29.970") << 1 << 3 << "192000" << "29.970";
    QTest::newRow("256K, 25.000") << 2 << 2 << "256000" << "25.000";
    QTest::newRow("128K, 23.976") << 0 << 1 << "128000" << "23.976";
    // No bit rate: the MP3 streams go into the MP4 as they are.
    QTest::newRow("keep MP3, 25.000") << 3 << 2 << "" << "25.000";
}

void TestDrop::settingsReachTheTools()
{
    QFETCH(int, bitrateItem);
    QFETCH(int, rateItem);
    QFETCH(QString, bitrate);
    QFETCH(QString, rate);
    qputenv("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    Select(*Part<TRadioGroup>(*Form, "AudioBitrateRadio"), bitrateItem);
    Select(*Part<TRadioGroup>(*Form, "VideoRateRadio"), rateItem);

    RunBatch(MakeInputs({"clip.pmp"}));

    QCOMPARE(Boxes->Boxes.at(0).title, QStringLiteral("Information"));
    const bool keepMp3 = bitrate.isEmpty();
    QCOMPARE(Calls("lame").size(), size_t(keepMp3 ? 0 : 2));
    const auto encodes = Calls("neroAacEnc_SSE2");
    QCOMPARE(encodes.size(), size_t(keepMp3 ? 0 : 2));
    for (const auto& call : encodes) {
        QCOMPARE(call.at(1), std::string("-br"));
        QCOMPARE(call.at(2), bitrate.toStdString());
    }
    const auto muxes = Calls("MP4Box");
    QCOMPARE(muxes.size(), size_t(1));  // one run: the video, then each audio stream
    for (const auto& call : muxes) {
        QCOMPARE(call.size(), size_t(10));
        QCOMPARE(call.at(1), std::string("-fps"));
        QCOMPARE(call.at(2), rate.toStdString());
        const std::string audio = keepMp3 ? ".mp3" : ".m4a";
        QVERIFY(call.at(6).ends_with(".0" + audio) && call.at(8).ends_with(".1" + audio));
    }
}

void TestDrop::pathsHandedOnInOrder()
{
    // A folder without PMP files adds nothing; files go on whatever their name.
    QList<QUrl> urls = MakeInputs({"z.pmp", "文件 with 'quotes\" and spaces.pmp", "folder/", "a.txt"});

    RunBatch(urls);

    urls.removeAt(2);
    const auto splits = Calls("Quorvil");
    QCOMPARE(splits.size(), size_t(urls.size()));
    for (int i = 0; i < urls.size(); ++i) {
        const std::string path = QFile::encodeName(urls[i].toLocalFile()).toStdString();
        QCOMPARE(splits[i].at(1), path);
    }
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 3 个文件\r每个 MP4 都已逐帧与源文件核对"));
}

void TestDrop::folderStandsForItsPmpFiles()
{
    const testproc::PmpTree tree = testproc::MakePmpTree(QFile::encodeName(Work->filePath("in")).toStdString(), testfile::FakePmp());
    const QString single = MakeInput("single.txt");
    TBatchWatcher watcher;

    // The folder comes first, twice: the second adds nothing.
    const QString folder = QFile::decodeName(QByteArray::fromStdString(tree.folder.string()));
    RunBatch({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(single), QUrl::fromLocalFile(folder + '/')});

    std::vector<std::string> expected = tree.pmps;
    expected.push_back(QFile::encodeName(single).toStdString());
    const int count = int(expected.size());
    const auto splits = Calls("Quorvil");
    QCOMPARE(splits.size(), expected.size());
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QCOMPARE(splits[i].at(1), expected[i]);
        names << QFile::decodeName(QByteArray::fromStdString(expected[i])).section('/', -1);
    }
    QCOMPARE(watcher.CountTexts.last(), QStringLiteral("进度：已完成 %1/%1").arg(count));
    QCOMPARE(watcher.QueueNames, names);
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 %1 个文件\r每个 MP4 都已逐帧与源文件核对").arg(count));
}

void TestDrop::userCannotCloseTheProgressWindow()
{
    bool checked = false;
    TBatchWatcher watcher;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        if (checked || Part<QLabel>(dialog, "Count")->text() == QStringLiteral("进度："))
            return;
        checked = true;
        QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.windowHandle()->close();  // as the window manager's close
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.close());
    };

    RunBatch(MakeInputs({"first.pmp"}));

    QVERIFY(checked);
    QCOMPARE(Boxes->Boxes.size(), 1);
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对"));
    const auto splits = Calls("Quorvil");
    QCOMPARE(splits.size(), size_t(1));
    QVERIFY(QString::fromStdString(splits[0].at(1)).endsWith("first.pmp"));
}

void TestDrop::chosenDuringBatchJoins_data()
{
    QTest::addColumn<QKeySequence>("keys");  // none: a click on the picture
    QTest::addColumn<QString>("typed");      // what the chooser is given; none: a drop onto the main window
    QTest::newRow("Ctrl+O") << QKeySequence("Ctrl+O") << QStringLiteral("more/b.pmp");
    QTest::newRow("a click on the picture") << QKeySequence() << QStringLiteral("more/b.pmp");
    QTest::newRow("Ctrl+Shift+O") << QKeySequence("Ctrl+Shift+O") << QStringLiteral("more");
    QTest::newRow("a drop onto the main window") << QKeySequence() << QString();
}

// The main window stays live during a batch (the progress window is not modal), its
// rate and bit rate groups disabled; what is chosen or dropped there joins the batch.
void TestDrop::chosenDuringBatchJoins()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QString, typed);
    qputenv("FAKE_MP4BOX_SLEEP", "1");
    const QList<QUrl> more = MakeInputs({"more/b.pmp"});
    TChooserCatcher choosers(typed.isEmpty() ? QString() : Work->filePath("in/" + typed));
    TBatchWatcher watcher;
    bool joined = false;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        if (joined || Part<QLabel>(dialog, "Count")->text() != QStringLiteral("进度：a.pmp (1/1)"))
            return;
        joined = true;
        QVERIFY(!dialog.isModal());
        QVERIFY(!QApplication::activeModalWidget());
        for (const char* group : {"VideoRateRadio", "AudioBitrateRadio"})
            QVERIFY2(!Part<TRadioGroup>(*Form, group)->isEnabled(), group);
        if (typed.isEmpty()) {
            QVERIFY(Drop(*Form, more));
            return;
        }
        // The user goes back to the main window.
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        Press(keys);
        QCOMPARE(choosers.Choosers.size(), 1);
    };

    RunBatch(MakeInputs({"a.pmp"}));

    QVERIFY(joined);
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 2 个文件\r每个 MP4 都已逐帧与源文件核对"));
    // Joined, the batch shows as a queue of two.
    QVERIFY2(watcher.CountTexts.contains(QStringLiteral("进度：已完成 1/2")), qPrintable(watcher.CountTexts.join('|')));
    QVERIFY(QFileInfo::exists(Work->filePath("in/more/b.mp4")));
    for (const char* group : {"VideoRateRadio", "AudioBitrateRadio"})
        QVERIFY2(Part<TRadioGroup>(*Form, group)->isEnabled(), group);
}

// The batch ends while a chooser opened during it is up: its report comes once the
// chooser has closed, not over it; what was chosen then starts the next batch.
void TestDrop::reportWaitsForAnOpenChooser()
{
    qputenv("FAKE_MP4BOX_SLEEP", "1");
    MakeInput("more/b.pmp");
    const QString firstMp4 = Work->filePath("in/a.mp4");
    TChooserCatcher choosers(Work->filePath("in/more/b.pmp"));
    bool reportOverChooser = false;
    QElapsedTimer sinceMp4;
    // Answered a second after the first MP4 has taken its name: its batch has ended by then.
    choosers.AnswerWhen = [&] {
        reportOverChooser = reportOverChooser || !Boxes->Boxes.isEmpty();
        if (!sinceMp4.isValid() && QFileInfo::exists(firstMp4))
            sinceMp4.start();
        return sinceMp4.isValid() && sinceMp4.elapsed() >= 1000;
    };
    TBatchWatcher watcher;
    bool pressed = false;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        if (pressed || Part<QLabel>(dialog, "Count")->text() != QStringLiteral("进度：a.pmp (1/1)"))
            return;
        pressed = true;
        // From the event loop, as the user's keys come: not inside the delivery of the
        // worker's call, whose worker the report frees.
        QTimer::singleShot(0, this, [this] {
            Form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(Form.get()));
            Press(QKeySequence("Ctrl+O"));
        });
    };

    QVERIFY(Drop(*Form, MakeInputs({"a.pmp"})));
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 2, 30000);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QVERIFY(pressed);
    QCOMPARE(choosers.Choosers.size(), 1);
    QVERIFY(!reportOverChooser);
    const QString one = QStringLiteral("恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对");
    QCOMPARE(Boxes->Boxes.at(0).text, one);
    QCOMPARE(Boxes->Boxes.at(1).text, one);
    QVERIFY(QFileInfo::exists(Work->filePath("in/more/b.mp4")));
}

void TestDrop::barOnlyRisesAndEndsFull()
{
    qputenv("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    QList<int> values;
    TBatchWatcher watcher;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        const int value = Part<QProgressBar>(dialog, "BatchProgressBar")->value();
        if (values.isEmpty() || values.last() != value)
            values.append(value);
    };

    RunBatch(MakeInputs({"a.pmp", "b.pmp", "c.pmp"}));

    QVERIFY2(values.size() > 3 * 4, "the bar moves within each file");
    for (int i = 1; i < values.size(); ++i)
        QVERIFY2(values[i] > values[i - 1], qPrintable(QString("%1 after %2").arg(values[i]).arg(values[i - 1])));
    QCOMPARE(values.last(), Tm_WaitingDialog::BAR_STEPS);
}

// What the window shows of a batch of several files at once, checked at each of the
// worker's calls: every file in its row with its state, the count of those that have
// ended, and the window's size and the Cancel button's place, which stay.
class TSeveralWatcher : public TBatchWatcher {
public:
    explicit TSeveralWatcher(int total) : Total(total)
    {
        OnCall = [this](Tm_WaitingDialog& dialog) { Look(dialog); };
    }

    int MostLines = 0;       // files running at once
    QList<int> EndedCounts;  // distinct counts of ended files, in order
    QList<QRect> Places;     // distinct places of the window and of its Cancel button, in order
    int LastBar = 0;
    QStringList Faults;

private:
    const int Total;

    // Files are named a.pmp, b.pmp, ... in batch order.
    QString Name(int number) const { return QChar(u'a' + number - 1) + QStringLiteral(".pmp"); }

    void Fault(const QString& text)
    {
        if (Faults.size() < 10)
            Faults.append(text);
    }

    void Look(Tm_WaitingDialog& dialog)
    {
        static const QRegularExpression doneCount(QStringLiteral("^进度：已完成 (\\d+)/(\\d+)$"));
        static const QRegularExpression running(QStringLiteral("^((分离视频和音频数据|压缩音频数据|合成MP4) )?\\d+%$"));
        static const QRegularExpression ended(QStringLiteral("^(已转换|合成MP4失败...)$"));
        LastBar = Part<QProgressBar>(dialog, "BatchProgressBar")->value();
        const QString count = Part<QLabel>(dialog, "Count")->text();
        const QList<TQueueRow> rows = QueueRows(dialog);
        if (rows.isEmpty()) {
            if (count != QStringLiteral("进度："))
                Fault(QStringLiteral("\"%1\" without the queue").arg(count));
            return;
        }
        const QRect cancel = Part<QPushButton>(dialog, "CancelButton")->geometry();
        for (const QRect& place : {dialog.geometry(), cancel})
            if (!Places.contains(place))
                Places.append(place);
        if (rows.size() != Total)
            Fault(QStringLiteral("%1 rows").arg(rows.size()));
        int runningNow = 0;
        int endedNow = 0;
        QStringList states;
        for (int i = 0; i < rows.size(); ++i) {
            const TQueueRow& row = rows[i];
            states << row.State;
            if (row.Name != Name(i + 1))
                Fault(QStringLiteral("row %1 is %2").arg(i).arg(row.Name));
            if (running.match(row.State).hasMatch())
                ++runningNow;
            else if (ended.match(row.State).hasMatch())
                ++endedNow;
            else if (row.State != QStringLiteral("等待"))
                Fault(QStringLiteral("state \"%1\"").arg(row.State));
        }
        MostLines = std::max(MostLines, runningNow);
        const QRegularExpressionMatch done = doneCount.match(count);
        if (!done.hasMatch() || done.captured(1).toInt() != endedNow || done.captured(2).toInt() != Total)
            Fault(QStringLiteral("\"%1\" after %2 files ended").arg(count).arg(endedNow));
        if (EndedCounts.isEmpty() || EndedCounts.last() != endedNow)
            EndedCounts.append(endedNow);
        // A file before its mux has work left; once muxed it may count whole before it ends.
        const bool beforeMux = std::any_of(states.begin(), states.end(), [](const QString& state) {
            return state == QStringLiteral("等待") || (state.endsWith('%') && !state.startsWith(QStringLiteral("合成MP4")));
        });
        if (beforeMux && LastBar == Tm_WaitingDialog::BAR_STEPS)
            Fault(QStringLiteral("the bar is full with \"%1\"").arg(states.join(" | ")));
    }
};

void TestDrop::severalAtOnce_data()
{
    QTest::addColumn<QByteArray>("failOn");  // the input whose video mux fails, if any
    QTest::addColumn<QString>("text");       // %1 stands for the folder of the inputs
    QTest::newRow("all good") << QByteArray() << QStringLiteral("恭喜你，成功转换了 5 个文件\r每个 MP4 都已逐帧与源文件核对");
    QTest::newRow("the third fails")
        << QByteArray("c.pmp")
        << FAILED + QStringLiteral("已转换 4 个文件，1 个文件失败\r") + MUX_FAILED + QStringLiteral("\r[%1/c.pmp]");
}

// Five files with three jobs; each mux takes two seconds, so files overlap there.
void TestDrop::severalAtOnce()
{
    QFETCH(QByteArray, failOn);
    QFETCH(QString, text);
    const TJobsSetting jobs("3");
    qputenv("FAKE_MP4BOX_SLEEP", "2");
    FailMuxOn(failOn);
    const QStringList names{"a.pmp", "b.pmp", "c.pmp", "d.pmp", "e.pmp"};
    TSeveralWatcher watcher(int(names.size()));
    // The multiplexers running at once, as the system lists them (their own subshells left out).
    size_t mostMuxes = 0;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        const std::string mux = QFile::encodeName(Work->filePath("app/MP4Box")).toStdString();
        std::vector<pid_t> muxes = testproc::processes_with({.argument = mux});
        const std::vector<pid_t> children = testproc::children_of(getpid());
        std::erase_if(muxes,
                      [&](pid_t pid) { return std::find(children.begin(), children.end(), pid) == children.end(); });
        mostMuxes = std::max(mostMuxes, muxes.size());
    });
    sampler.start(20);

    RunBatch(MakeInputs(names));

    QVERIFY2(watcher.Faults.isEmpty(), qPrintable(watcher.Faults.join('\n')));
    QCOMPARE(watcher.MostLines, 3);
    QCOMPARE(mostMuxes, size_t(3));
    QString ended;
    for (int count : watcher.EndedCounts)
        ended += QString::number(count) + ' ';
    QVERIFY2(watcher.EndedCounts.size() >= 2 && watcher.EndedCounts.first() == 0 &&
                 std::is_sorted(watcher.EndedCounts.begin(), watcher.EndedCounts.end()),
             qPrintable("ended: " + ended));
    // One place for the window and one for its button, all the while.
    QCOMPARE(watcher.Places.size(), 2);
    QCOMPARE(watcher.LastBar, Tm_WaitingDialog::BAR_STEPS);
    QCOMPARE(Boxes->Boxes.at(0).text, text.contains("%1") ? text.arg(Work->filePath("in")) : text);
    // Each MP4 that converted holds the tracks of its input.
    for (const QString& name : names) {
        const std::string in = QFile::encodeName(Work->filePath("in/" + name)).toStdString();
        const std::optional<std::string> mp4 = testfile::read_file(in.substr(0, in.size() - 4) + ".mp4");
        if (failOn.startsWith(name.toUtf8()))
            QVERIFY(!mp4);
        else
            QCOMPARE(mp4.value_or("none"), "work.264\nwork.0.aac\n");
    }
    QVERIFY(QDir(Work->filePath("in")).entryList({"*.lock", "*.tovrane-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// Files dropped onto the progress window join the batch: the total grows, a
// file already in it comes once, the bar never goes back, and the report
// counts them all.
void TestDrop::dropOntoTheProgressWindowJoins()
{
    qputenv("FAKE_MP4BOX_SLEEP", "1");
    const QList<QUrl> first = MakeInputs({"a.pmp", "b.pmp"});
    const QList<QUrl> joined = MakeInputs({"c.pmp"}) << first.front();
    TBatchWatcher watcher;
    bool dropped = false;
    QList<int> bar;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        bar << Part<QProgressBar>(dialog, "BatchProgressBar")->value();
        if (dropped || !QueueRows(dialog).value(0).State.endsWith('%'))
            return;
        dropped = true;
        QVERIFY(Drop(dialog, joined));
    };

    RunBatch(first);

    QVERIFY(dropped);
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 3 个文件\r每个 MP4 都已逐帧与源文件核对"));
    QVERIFY2(watcher.CountTexts.contains(QStringLiteral("进度：已完成 1/3")), qPrintable(watcher.CountTexts.join('|')));
    QCOMPARE(watcher.CountTexts.last(), QStringLiteral("进度：已完成 3/3"));
    QCOMPARE(watcher.QueueNames, QStringList({"a.pmp", "b.pmp", "c.pmp"}));
    QVERIFY(std::is_sorted(bar.begin(), bar.end()));
    QCOMPARE(bar.last(), Tm_WaitingDialog::BAR_STEPS);
    QCOMPARE(Calls("MP4Box").size(), size_t(3));
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
        QVERIFY2(QFileInfo::exists(Work->filePath(QStringLiteral("in/") + name)), name);
}

void TestDrop::joinedFilesAskBeforeReplacing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("skip") << QStringLiteral("跳过")
                          << QStringLiteral("恭喜你，成功转换了 3 个文件\r每个 MP4 都已逐帧与源文件核对\r跳过了 1 个已有 MP4 的文件") << false;
    QTest::newRow("replace") << QStringLiteral("替换") << QStringLiteral("恭喜你，成功转换了 4 个文件\r每个 MP4 都已逐帧与源文件核对") << true;
    QTest::newRow("cancel: nothing joins") << QStringLiteral("取消") << QStringLiteral("恭喜你，成功转换了 2 个文件\r每个 MP4 都已逐帧与源文件核对")
                                           << false;
}

// The question of a drop comes for files that join, too, over the progress window.
void TestDrop::joinedFilesAskBeforeReplacing()
{
    QFETCH(QString, answer);
    QFETCH(QString, report);
    QFETCH(bool, replaced);
    qputenv("FAKE_MP4BOX_SLEEP", "1");
    const QList<QUrl> first = MakeInputs({"a.pmp", "b.pmp"});
    const QList<QUrl> joined = MakeInputs({"c.pmp", "d.pmp"});
    const std::string earlier = QFile::encodeName(Work->filePath("in/c.mp4")).toStdString();
    testfile::write_file(earlier, "earlier MP4\n");
    Boxes->Answers = {answer};
    TBatchWatcher watcher;
    bool dropped = false;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        if (!dropped && QueueRows(dialog).value(0).State.endsWith('%')) {
            dropped = true;
            QVERIFY(Drop(dialog, joined));
        }
    };

    RunBatch(first);

    QVERIFY(dropped);
    QCOMPARE(Boxes->Questions.size(), 1);
    QCOMPARE(Boxes->Questions.at(0).text, QStringLiteral("1 个文件的 MP4 已存在：\nc.mp4"));
    QCOMPARE(Boxes->Boxes.at(0).text, report);
    QCOMPARE(testfile::read_file(earlier).value_or("") == "earlier MP4\n", !replaced);
}

void TestDrop::cancel_data()
{
    QTest::addColumn<QByteArray>("failOn");  // the input whose video mux fails, if any
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");       // %1 stands for the folder of the inputs
    QTest::newRow("during the first file")
        << QByteArray() << false << QStringLiteral("已取消：成功转换了 1 个文件，3 个文件未转换");
    QTest::newRow("after a failed file")
        << QByteArray("a.pmp") << true
        << FAILED + QStringLiteral("已转换 0 个文件，1 个文件失败，1 个文件已取消，2 个文件未转换\r") + MUX_FAILED +
               QStringLiteral("\r[%1/a.pmp]");
}

// Cancel while the second of four files is split: the splitter is ended, no further
// file starts, an earlier MP4 of the interrupted file stays as it was.
void TestDrop::cancel()
{
    QFETCH(QByteArray, failOn);
    QFETCH(bool, error);
    QFETCH(QString, text);
    FailMuxOn(failOn);
    const QList<QUrl> urls = MakeInputs({"a.pmp", "b.pmp", "c.pmp", "d.pmp"});
    QVERIFY(testfile::write_file(QFile::encodeName(Work->filePath("in/b.mp4")).toStdString(), "earlier MP4"));
    // Only b.pmp's split sleeps; Cancel is clicked once it has begun.
    qputenv("FAKE_QUORVIL_SLEEP", "30");
    qputenv("FAKE_QUORVIL_SLEEP_ON", "b.pmp");
    bool armed = false;
    QTimer clicker;
    clicker.setInterval(20);
    TBatchWatcher watcher;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        if (armed)
            return;
        armed = true;
        connect(&clicker, &QTimer::timeout, &dialog, [this, &dialog, &clicker] {
            if (Calls("Quorvil").size() < 2)
                return;
            clicker.stop();
            QTest::mouseClick(Part<QPushButton>(dialog, "CancelButton"), Qt::LeftButton);
        });
        clicker.start();
    };

    RunBatch(urls);

    QCOMPARE(Boxes->Boxes.at(0).title, error ? QStringLiteral("Error") : QStringLiteral("Information"));
    QCOMPARE(Boxes->Boxes.at(0).text, text.contains("%1") ? text.arg(Work->filePath("in")) : text);
    const auto splits = Calls("Quorvil");
    QCOMPARE(splits.size(), size_t(2));
    QVERIFY(armed);
    QVERIFY(QDir(Work->filePath("in")).entryList({"*.lock", "*.tovrane-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    QVERIFY(testfile::read_file(QFile::encodeName(Work->filePath("in/b.mp4")).toStdString()) == "earlier MP4");
    QVERIFY(!QFile::exists(Work->filePath("in/c.mp4")) && !QFile::exists(Work->filePath("in/d.mp4")));
}

// Before a batch replaces MP4s that are there, the window asks once: skip
// them (the default), replace them, or start nothing.
void TestDrop::replaceQuestion_data()
{
    QTest::addColumn<QStringList>("earlier");  // inputs whose MP4 is there before
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("converted");
    QTest::addColumn<QString>("report");  // empty: no batch, no report

    const QStringList two{"a.pmp", "b.pmp"};
    QTest::newRow("skip") << two << QStringLiteral("跳过") << QStringList{"c.pmp"}
                          << QStringLiteral("恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对\r跳过了 2 个已有 MP4 的文件");
    QTest::newRow("replace") << two << QStringLiteral("替换") << QStringList{"a.pmp", "b.pmp", "c.pmp"}
                             << QStringLiteral("恭喜你，成功转换了 3 个文件\r每个 MP4 都已逐帧与源文件核对");
    QTest::newRow("cancel") << two << QStringLiteral("取消") << QStringList() << QString();
    QTest::newRow("every file skipped") << QStringList{"a.pmp", "b.pmp", "c.pmp"} << QStringLiteral("跳过")
                                        << QStringList() << QStringLiteral("跳过了 3 个已有 MP4 的文件");
}

void TestDrop::replaceQuestion()
{
    QFETCH(QStringList, earlier);
    QFETCH(QString, answer);
    QFETCH(QStringList, converted);
    QFETCH(QString, report);
    const QList<QUrl> urls = MakeInputs({"a.pmp", "b.pmp", "c.pmp"});
    for (const QString& input : earlier)
        testfile::write_file(QFile::encodeName(Work->filePath("in/" + QString(input).replace(".pmp", ".mp4"))).toStdString(),
                             "earlier MP4\n");
    Boxes->Answers = {answer};

    QVERIFY(Drop(*Form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Questions.size(), 1, 20000);
    if (report.isEmpty()) {
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::qWait(200);
        QVERIFY(Boxes->Boxes.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 20000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Boxes->Boxes.at(0).title, QStringLiteral("Information"));
        QCOMPARE(Boxes->Boxes.at(0).text, report);
    }

    const TCaughtBox& question = Boxes->Questions.at(0);
    QCOMPARE(question.title, QStringLiteral("Tovrane"));
    QStringList lines{QStringLiteral("%1 个文件的 MP4 已存在：").arg(earlier.size())};
    for (const QString& input : earlier)
        lines << QString(input).replace(".pmp", ".mp4");
    QCOMPARE(question.text, lines.join('\n'));

    QStringList split;
    for (const auto& call : Calls("Quorvil"))
        split << QFileInfo(QString::fromStdString(call.at(1))).fileName();
    QCOMPARE(split, converted);
    // A file left out keeps its MP4 byte for byte.
    for (const QString& input : earlier) {
        const std::string mp4 = QFile::encodeName(Work->filePath("in/" + QString(input).replace(".pmp", ".mp4"))).toStdString();
        QCOMPARE(testfile::read_file(mp4).value_or("") == "earlier MP4\n", !converted.contains(input));
    }
}

void TestDrop::choosersOpen_data()
{
    QTest::addColumn<bool>("onPicture");  // the focus: the picture, or a frame-rate item
    QTest::addColumn<QKeySequence>("keys");  // none: a click on the picture
    QTest::addColumn<QString>("title");      // none: nothing opens
    QTest::addColumn<int>("mode");

    const QString files = QStringLiteral("选择 PMP 文件");
    const int several = QFileDialog::ExistingFiles;
    QTest::newRow("Ctrl+O") << true << QKeySequence("Ctrl+O") << files << several;
    QTest::newRow("Ctrl+O on a frame-rate item") << false << QKeySequence("Ctrl+O") << files << several;
    QTest::newRow("a click on the picture") << false << QKeySequence() << files << several;
    QTest::newRow("Return on the picture") << true << QKeySequence("Return") << files << several;
    QTest::newRow("Enter on the picture") << true << QKeySequence("Enter") << files << several;
    QTest::newRow("Space on the picture") << true << QKeySequence("Space") << files << several;
    QTest::newRow("Ctrl+Shift+O") << false << QKeySequence("Ctrl+Shift+O") << QStringLiteral("选择文件夹")
                                  << int(QFileDialog::Directory);
    QTest::newRow("Return on a frame-rate item") << false << QKeySequence("Return") << QString() << 0;
    QTest::newRow("Space on a frame-rate item") << false << QKeySequence("Space") << QString() << 0;
}

// Each way opens its chooser, at first in the home folder; cancelled, it starts nothing.
void TestDrop::choosersOpen()
{
    QFETCH(bool, onPicture);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, title);
    QFETCH(int, mode);
    QWidget* focus = onPicture ? static_cast<QWidget*>(Part<TImageButton>(*Form, "Image1")) : Part<TRadioGroup>(*Form, "VideoRateRadio")->Item(0);
    focus->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), focus);
    TChooserCatcher choosers;

    Press(keys);

    QCOMPARE(choosers.Choosers.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        const TCaughtChooser& chooser = choosers.Choosers[0];
        QCOMPARE(chooser.title, title);
        QCOMPARE(int(chooser.fileMode), mode);
        if (mode == QFileDialog::ExistingFiles)
            QCOMPARE(chooser.nameFilters, PMP_FILTERS);
        QCOMPARE(chooser.folder, QDir::homePath());
        QVERIFY(chooser.modal);
        QVERIFY(chooser.desktopDialog);
    }
    QCoreApplication::processEvents();
    QCOMPARE(Boxes->Boxes.size(), 0);
    QVERIFY(Calls("Quorvil").empty());
}

void TestDrop::chosenPathsConvert_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("typed");         // %1 stands for the folder of the inputs
    QTest::addColumn<QStringList>("converted");  // in the order they are split

    const QKeySequence files("Ctrl+O");
    const QString name = QStringLiteral("文件 with 'quotes' and spaces.pmp");
    QTest::newRow("a file") << files << QStringList{name} << "%1/" + name << QStringList{name};
    QTest::newRow("two files") << files << QStringList{"a.pmp", "b.pmp"} << "\"%1/b.pmp\" \"%1/a.pmp\""
                               << QStringList{"b.pmp", "a.pmp"};
    QTest::newRow("a folder") << QKeySequence("Ctrl+Shift+O")
                              << QStringList{"folder/x.pmp", "folder/sub/y.PMP", "folder/z.txt"} << "%1/folder"
                              << QStringList{"folder/sub/y.PMP", "folder/x.pmp"};
    QTest::newRow("cancelled") << files << QStringList{"a.pmp"} << QString() << QStringList();
}

// What is chosen converts as a drop of it; the choosers then start where its first file lies.
void TestDrop::chosenPathsConvert()
{
    QFETCH(QKeySequence, keys);
    QFETCH(QStringList, inputs);
    QFETCH(QString, typed);
    QFETCH(QStringList, converted);
    for (const QString& input : inputs)
        MakeInput(input);
    const QString in = Work->filePath("in");
    {
        TChooserCatcher choosers(typed.contains("%1") ? typed.arg(in) : typed);
        Press(keys);
        QCOMPARE(choosers.Choosers.size(), 1);
    }
    if (converted.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(Boxes->Boxes.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 20000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 %1 个文件\r每个 MP4 都已逐帧与源文件核对").arg(converted.size()));
    }

    const auto splits = Calls("Quorvil");
    QCOMPARE(splits.size(), size_t(converted.size()));
    for (int i = 0; i < converted.size(); ++i)
        QCOMPARE(splits[i].at(1), QFile::encodeName(in + '/' + converted[i]).toStdString());
    const QString folder = converted.isEmpty() ? QDir::homePath() : QFileInfo(in + '/' + converted[0]).path();
    QCOMPARE(StartFolder(QKeySequence("Ctrl+O")), folder);
}

void TestDrop::choosersStartAtLastBatch_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("batches");  // each the names of one drop, joined by |
    QTest::addColumn<QString>("folder");       // below the inputs' folder; ~: the home folder

    QTest::newRow("no batch yet") << QStringList() << QStringList() << "~";
    QTest::newRow("a drop: its first file's folder")
        << QStringList{"x/a.pmp", "y/b.pmp"} << QStringList{"x/a.pmp|y/b.pmp"} << "x";
    QTest::newRow("the last of two drops") << QStringList{"x/a.pmp", "y/b.pmp"} << QStringList{"x/a.pmp", "y/b.pmp"}
                                           << "y";
    QTest::newRow("a folder: its first PMP file's folder")
        << QStringList{"d/a.txt", "d/sub/e.pmp"} << QStringList{"d"} << "d/sub";
    QTest::newRow("a drop without files keeps the folder")
        << QStringList{"x/a.pmp", "empty/"} << QStringList{"x/a.pmp", "empty"} << "x";
}

void TestDrop::choosersStartAtLastBatch()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, batches);
    QFETCH(QString, folder);
    for (const QString& input : inputs)
        MakeInput(input);
    for (const QString& batch : batches) {
        QList<QUrl> urls;
        for (const QString& name : batch.split('|'))
            urls.append(QUrl::fromLocalFile(Work->filePath("in/" + name)));
        RunBatch(urls);
        Boxes->Boxes.clear();
    }

    const QString expected = folder == "~" ? QDir::homePath() : Work->filePath("in/" + folder);
    QCOMPARE(StartFolder(QKeySequence("Ctrl+O")), expected);
    QCOMPARE(StartFolder(QKeySequence("Ctrl+Shift+O")), expected);
}

// Sources in a folder that cannot be written: the window says so, naming the files and
// the folder, and asks for a folder for their MP4s, once a batch; without one they fail,
// naming their folder. A chosen folder that cannot be written either is said to be so
// before the chooser opens again, where it was left.
void TestDrop::readOnlySourceFolder_data()
{
    QTest::addColumn<QString>("answer");   // to the question
    QTest::addColumn<QStringList>("typed");  // into each chooser, below the work folder
    QTest::addColumn<bool>("chosen");       // the MP4 goes into out
    const QString choose = QStringLiteral("选择文件夹…");
    QTest::newRow("a folder chosen") << choose << QStringList{"out"} << true;
    QTest::newRow("the chooser cancelled") << choose << QStringList() << false;
    QTest::newRow("the question cancelled") << QStringLiteral("取消") << QStringList() << false;
    QTest::newRow("a folder that cannot be written, then one that can")
        << choose << QStringList{"in/ro/sub", "out"} << true;
}

void TestDrop::readOnlySourceFolder()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, typed);
    QFETCH(bool, chosen);
    const QList<QUrl> urls = MakeInputs({"ro/a.pmp", "b.pmp"});
    MakeInput("ro/sub/");
    const QString out = Work->filePath("out");
    QVERIFY(QDir().mkpath(out));
    const testproc::ScopedReadOnly readOnly(QFile::encodeName(Work->filePath("in/ro")).toStdString());
    if (!readOnly.Mounted())
        QSKIP("no read-only bind mount here");
    QStringList paths;
    for (const QString& folder : typed)
        paths << Work->filePath(folder);
    auto choosers = std::make_unique<TChooserCatcher>(paths);
    Boxes->Answers = {answer};

    QVERIFY(Drop(*Form, urls));
    QTRY_VERIFY_WITH_TIMEOUT(!Boxes->Boxes.isEmpty() && Boxes->Boxes.last().title != QStringLiteral("Tovrane"), 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    const QString ro = Work->filePath("in/ro");
    QCOMPARE(Boxes->Questions.size(), 1);
    QCOMPARE(Boxes->Questions.at(0).text, QStringLiteral("1 个文件的 MP4 无法保存在源文件旁：\na.pmp\n无法写入的文件夹：\n") + ro);
    QCOMPARE(choosers->Choosers.size(), answer == QStringLiteral("取消") ? 0 : std::max<int>(typed.size(), 1));
    for (int i = 0; i < choosers->Choosers.size(); ++i) {
        QCOMPARE(choosers->Choosers.at(i).title, QStringLiteral("选择保存 MP4 的文件夹"));
        QCOMPARE(choosers->Choosers.at(i).fileMode, QFileDialog::Directory);
        QCOMPARE(choosers->Choosers.at(i).folder, i == 0 ? QDir::homePath() : paths.at(i - 1));
    }
    choosers.reset();
    // The word about each chosen folder that cannot be written, then the report.
    QCOMPARE(Boxes->Boxes.size(), typed.size() > 1 ? 2 : 1);
    if (typed.size() > 1) {
        QCOMPARE(Boxes->Boxes.at(0).icon, QMessageBox::Warning);
        QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("无法写入文件夹：%1\n请选择另一个文件夹。").arg(paths.at(0)));
    }
    QCOMPARE(Boxes->Boxes.last().text,
             chosen ? QStringLiteral("恭喜你，成功转换了 2 个文件\r每个 MP4 都已逐帧与源文件核对\rMP4 文件保存在：") + out
                    : (FAILED + QStringLiteral("已转换 1 个文件，1 个文件失败\r无法写入文件夹\r[%1/a.pmp] %1")).arg(ro));
    QCOMPARE(QFileInfo::exists(out + "/a.mp4"), chosen);
    QVERIFY(QFileInfo::exists(Work->filePath("in/b.mp4")));
    QCOMPARE(QDir(ro).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"a.pmp"});
    if (!chosen)
        return;
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"a.mp4"});

    // The next batch's chooser starts in the folder chosen.
    Boxes->Boxes.clear();
    Boxes->Questions.clear();
    Boxes->Answers = {QStringLiteral("选择文件夹…")};
    TChooserCatcher next;
    QVERIFY(Drop(*Form, {urls.front()}));
    QTRY_VERIFY_WITH_TIMEOUT(!Boxes->Boxes.isEmpty(), 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(next.Choosers.size(), 1);
    QCOMPARE(next.Choosers.at(0).folder, out);
}

QTEST_MAIN(TestDrop)
#include "tst_drop.moc"
