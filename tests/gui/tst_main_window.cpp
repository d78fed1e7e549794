// The main window across starts and at its close: the choices kept for the next start
// (also by a program ended by a signal), what a damaged or unwritable Tovrane.conf gives,
// and a close during a batch. Each case has a config folder of its own. The program
// itself is this test started with --program: Tovrane's own start, driven from inside.

#include "Parts.h"
#include "BatchWatcher.h"
#include "BoxCatcher.h"
#include "ChooserCatcher.h"
#include "ConfigHome.h"
#include "DropEvent.h"
#include "MainForm.h"
#include "SelectedItem.h"
#include "StartUp.h"
#include "WaitingDialog.h"
#include "fake_input.h"
#include "fake_tools.h"
#include "process_list.h"
#include "scoped_mount.h"
#include "whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char* const FAKE_SETTINGS[] = {"FAKE_QUORVIL_SLEEP", "FAKE_MP4BOX_SLEEP"};

// The items the tests choose, and the first ones.
constexpr int CHOSEN_RATE = 2;
constexpr int CHOSEN_BITRATE = 3;
const QString CHOSEN_RATE_TEXT = QStringLiteral("25.000");
const QString CHOSEN_BITRATE_TEXT = QStringLiteral("不转换（保留MP3）");
const QString FIRST_RATE_TEXT = QStringLiteral("自动");
const QString FIRST_BITRATE_TEXT = QStringLiteral("128K");

TRadioGroup& Rates(const QWidget& form)
{
    return *Part<TRadioGroup>(form, "VideoRateRadio");
}

TRadioGroup& Bitrates(const QWidget& form)
{
    return *Part<TRadioGroup>(form, "AudioBitrateRadio");
}

// The program under a driver: --program DRIVER APPDIR FILE...
//   choose: checks the chosen items as the user does, says "chosen" on stdout, and runs
//           until it is ended;
//   choose-and-die: the same, then SIGKILL at once: QSettings writes what has changed
//           when the event loop next runs, and this gives it none;
//   show:   prints the texts of the items checked at the start, and quits;
//   quit:   closes the main window once the splitter runs and answers Yes; at the end
//           prints the text of each question it was asked.
int RunProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray driver = argv[2];
    std::vector<std::string> files(argv + 4, argv + argc);
    TBoxCatcher boxes;
    boxes.Answers = {QStringLiteral("Yes")};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!m_MainForm || !m_MainForm->isVisible())
            return;
        if (driver.startsWith("choose")) {
            poll.stop();
            Select(Rates(*m_MainForm), CHOSEN_RATE);
            Select(Bitrates(*m_MainForm), CHOSEN_BITRATE);
            if (driver == "choose-and-die")
                std::raise(SIGKILL);
            std::puts("chosen");
            std::fflush(stdout);
        } else if (driver == "show") {
            poll.stop();
            std::puts(qPrintable(SelectedText(Rates(*m_MainForm)) + ' ' + SelectedText(Bitrates(*m_MainForm))));
            QCoreApplication::quit();
        } else if (m_WaitingDialog && !fake_tools::ReadLog(qgetenv("FAKE_LOG").toStdString()).empty()) {
            poll.stop();
            m_MainForm->close();
        }
    });
    poll.start(20);
    const int status = RunTovrane(app, argv[3], std::move(files));
    for (const TCaughtBox& question : boxes.Questions)
        std::puts(question.text.toUtf8().constData());
    return status;
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void choicesKeptForTheNextStart_data();
    void choicesKeptForTheNextStart();
    void foldersKeptForTheNextStart();
    void unreadableChoicesGiveTheFirstItems_data();
    void unreadableChoicesGiveTheFirstItems();
    void unwritableChoicesChangeNothing();
    void closeWhenIdleAsksNothing();
    void closeDuringBatchAnsweredNoGoesOn();
    void closeDuringBatchAnsweredYesQuitsLeavingNothing();

private:
    std::string AppDir() const { return QFile::encodeName(Work->filePath("app") + '/').toStdString(); }
    QString Input(const QString& name);
    // Where the file chooser (Ctrl+O) of form starts, cancelled at once.
    static QString ChooserStart(Tm_MainForm& form);
    // The program started with --program driver.
    void StartProgram(QProcess& program, const char* driver, const QStringList& files = {});
    // The items checked at the next start of the program: "RATE BITRATE".
    QString ItemsAtNextStart();

    std::unique_ptr<QTemporaryDir> Work;
    std::unique_ptr<TConfigHome> Config;
    std::unique_ptr<TBoxCatcher> Boxes;
};

void TestMainWindow::init()
{
    Work = std::make_unique<QTemporaryDir>();
    QVERIFY(Work->isValid());
    Config = std::make_unique<TConfigHome>();
    fake_tools::Install(Work->filePath("app").toStdString());
    qputenv("FAKE_LOG", QFile::encodeName(Work->filePath("calls.log")));
    for (const char* name : FAKE_SETTINGS)
        qunsetenv(name);
    Boxes = std::make_unique<TBoxCatcher>();
}

void TestMainWindow::cleanup()
{
    Boxes.reset();
    Config.reset();
    Work.reset();
}

QString TestMainWindow::Input(const QString& name)
{
    const QString path = Work->filePath("in/" + name);
    QDir().mkpath(QFileInfo(path).path());
    testfile::write_file(QFile::encodeName(path).toStdString(), testfile::FakePmp());
    return path;
}

QString TestMainWindow::ChooserStart(Tm_MainForm& form)
{
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return QStringLiteral("the window is not active");
    TChooserCatcher choosers;
    QTest::keySequence(form.windowHandle(), QKeySequence(QStringLiteral("Ctrl+O")));
    return choosers.Choosers.size() == 1 ? choosers.Choosers[0].folder : QStringLiteral("no chooser");
}

void TestMainWindow::StartProgram(QProcess& program, const char* driver, const QStringList& files)
{
    program.start(QCoreApplication::applicationFilePath(),
                  QStringList{QStringLiteral("--program"), QString::fromLatin1(driver), QFile::decodeName(AppDir().c_str())} +
                      files);
    QVERIFY(program.waitForStarted());
}

QString TestMainWindow::ItemsAtNextStart()
{
    QProcess program;
    StartProgram(program, "show");
    if (!program.waitForFinished(20000))
        return QStringLiteral("the program did not end");
    return QString::fromUtf8(program.readAllStandardOutput()).trimmed();
}

void TestMainWindow::choicesKeptForTheNextStart_data()
{
    QTest::addColumn<int>("signal");  // that ends the program; 0: its window is closed
    QTest::newRow("window closed") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGKILL right after the clicks: written at once") << int(SIGKILL);
}

void TestMainWindow::choicesKeptForTheNextStart()
{
    QFETCH(int, signal);
    if (signal == 0) {
        Tm_MainForm form(AppDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Select(Rates(form), CHOSEN_RATE);
        Select(Bitrates(form), CHOSEN_BITRATE);
        QVERIFY(form.close());
    } else if (signal == SIGTERM) {
        QProcess program;
        StartProgram(program, "choose");
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardOutput()).contains("chosen\n"), 20000);
        QCOMPARE(kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(10000));
    } else {
        QProcess program;
        StartProgram(program, "choose-and-die");
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    }

    QCOMPARE(ItemsAtNextStart(), CHOSEN_RATE_TEXT + ' ' + CHOSEN_BITRATE_TEXT);
    QVERIFY(Boxes->Boxes.isEmpty());
}

// Where the choosers start: the folder of the last batch's first file, and the folder
// last chosen for MP4s that cannot go beside their sources (kept as bytes).
void TestMainWindow::foldersKeptForTheNextStart()
{
    const QString first = Input("x/a.pmp");
    const QString readOnlySource = Input("ro/b.pmp");
    const QString out = Work->filePath("out");
    QVERIFY(QDir().mkpath(out));
    const testproc::ScopedReadOnly readOnly(QFile::encodeName(Work->filePath("in/ro")).toStdString());
    {
        Tm_MainForm form(AppDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(Drop(form, {QUrl::fromLocalFile(first)}));
        QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 20000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        if (readOnly.Mounted()) {
            Boxes->Answers = {QStringLiteral("选择文件夹…")};
            TChooserCatcher choosers(out);
            QVERIFY(Drop(form, {QUrl::fromLocalFile(readOnlySource)}));
            QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 2, 20000);
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QVERIFY(QFileInfo::exists(out + "/b.mp4"));
        }
    }
    QVERIFY(testfile::read_file(QFile::encodeName(Config->File()).toStdString()).value_or("").find("@ByteArray(") !=
            std::string::npos);

    Tm_MainForm next(AppDir());
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(ChooserStart(next), Work->filePath(readOnly.Mounted() ? "in/ro" : "in/x"));
    if (!readOnly.Mounted())
        QSKIP("no read-only bind mount here: the folder for MP4s is not tried");
    QVERIFY(QFile::remove(out + "/b.mp4"));
    Boxes->Answers = {QStringLiteral("选择文件夹…")};
    TChooserCatcher choosers;
    QVERIFY(Drop(next, {QUrl::fromLocalFile(readOnlySource)}));
    QTRY_VERIFY_WITH_TIMEOUT(choosers.Choosers.size() == 1, 20000);
    QCOMPARE(choosers.Choosers[0].folder, out);
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 3, 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::unreadableChoicesGiveTheFirstItems_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("bitrate");

    // Bytes that are no settings file, the same at every run.
    QByteArray garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage += char(seed >> 24);
    }
    QTest::newRow("garbage") << garbage << FIRST_RATE_TEXT << FIRST_BITRATE_TEXT;
    QTest::newRow("items no longer offered")
        << QByteArray("[General]\nFrameRate=24.000\nAudioBitrate=512K\nChooserFolder=@ByteArray(/nonexistent/folder)\n")
        << FIRST_RATE_TEXT << FIRST_BITRATE_TEXT;
    QTest::newRow("one item still offered") << QByteArray("[General]\nFrameRate=29.970\nAudioBitrate=2\n")
                                            << QStringLiteral("29.970") << FIRST_BITRATE_TEXT;
    QTest::newRow("empty") << QByteArray() << FIRST_RATE_TEXT << FIRST_BITRATE_TEXT;
}

// A file that cannot be read as choices gives the first items and the home folder, without a word.
void TestMainWindow::unreadableChoicesGiveTheFirstItems()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, rate);
    QFETCH(QString, bitrate);
    QVERIFY(QDir().mkpath(QFileInfo(Config->File()).path()));
    QVERIFY(testfile::write_file(QFile::encodeName(Config->File()).toStdString(), file.toStdString()));

    Tm_MainForm form(AppDir());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(SelectedText(Rates(form)), rate);
    QCOMPARE(SelectedText(Bitrates(form)), bitrate);
    QCOMPARE(ChooserStart(form), QDir::homePath());
    QVERIFY(Boxes->Boxes.isEmpty());
}

// A config folder that cannot be written: the choices of the file are taken, and a change
// of them leaves the folder as it was, without a word.
void TestMainWindow::unwritableChoicesChangeNothing()
{
    const QString folder = QFileInfo(Config->File()).path();
    QVERIFY(QDir().mkpath(folder));
    const std::string kept = "[General]\nFrameRate=23.976\n";
    QVERIFY(testfile::write_file(QFile::encodeName(Config->File()).toStdString(), kept));
    const testproc::ScopedReadOnly readOnly(QFile::encodeName(folder).toStdString());
    if (!readOnly.Mounted())
        QSKIP("no read-only bind mount here");
    {
        Tm_MainForm form(AppDir());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(SelectedText(Rates(form)), QStringLiteral("23.976"));
        Select(Rates(form), CHOSEN_RATE);
        Select(Bitrates(form), CHOSEN_BITRATE);
        QCOMPARE(SelectedText(Rates(form)), CHOSEN_RATE_TEXT);
        QTest::qWait(100);
    }
    QCOMPARE(testfile::read_file(QFile::encodeName(Config->File()).toStdString()).value_or(""), kept);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Tovrane.conf"});
    // A program of its own: within one process Qt keeps what it could not write.
    QCOMPARE(ItemsAtNextStart(), QStringLiteral("23.976 ") + FIRST_BITRATE_TEXT);
    QVERIFY(Boxes->Boxes.isEmpty() && Boxes->Questions.isEmpty());
}

void TestMainWindow::closeWhenIdleAsksNothing()
{
    Tm_MainForm form(AppDir());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.close());
    QVERIFY(Boxes->Questions.isEmpty());
}

// Closing the main window during a batch asks; No: nothing changes, the batch ends as before.
void TestMainWindow::closeDuringBatchAnsweredNoGoesOn()
{
    qputenv("FAKE_MP4BOX_SLEEP", "1");
    Tm_MainForm form(AppDir());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Boxes->Answers = {QStringLiteral("No")};
    TBatchWatcher watcher;
    bool closed = false;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        if (closed || Part<QLabel>(dialog, "Count")->text() != QStringLiteral("进度：a.pmp (1/1)"))
            return;
        closed = true;
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QVERIFY(dialog.isVisible());
    };
    QVERIFY(Drop(form, {QUrl::fromLocalFile(Input("a.pmp"))}));
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QVERIFY(closed);
    QCOMPARE(Boxes->Questions.size(), 1);
    QCOMPARE(Boxes->Questions.at(0).text, QStringLiteral("取消转换并退出？"));
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对"));
    QVERIFY(form.isVisible());
}

// Yes: the batch is cancelled as Cancel does, and the program quits without a report,
// leaving no tool and no work file; the splitter would have slept 30 s.
void TestMainWindow::closeDuringBatchAnsweredYesQuitsLeavingNothing()
{
    qputenv("FAKE_QUORVIL_SLEEP", "30");
    const QString input = Input("a.pmp");
    QProcess program;
    StartProgram(program, "quit", {input});
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QStringLiteral("取消转换并退出？\n"));
    const std::string in = QFile::encodeName(Work->filePath("in")).toStdString();
    QVERIFY(testproc::processes_left_with({.cwd = in}).empty());
    QCOMPARE(QDir(Work->filePath("in")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"a.pmp"});
}

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--program") == 0)
        return RunProgram(argc, argv);
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
