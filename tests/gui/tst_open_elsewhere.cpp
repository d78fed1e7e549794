// A second start of Tovrane hands its paths to the program already running in the
// session (here: the window of this process, on a private session bus): they join its
// batch, start one, or wait for its report; without a bus both programs work alone.

#include "Parts.h"
#include "BatchWatcher.h"
#include "BoxCatcher.h"
#include "DropEvent.h"
#include "JobsSetting.h"
#include "MainForm.h"
#include "OpenElsewhere.h"
#include "fake_input.h"
#include "fake_tools.h"
#include "run_process.h"
#include "whole_file.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* const FAKE_SETTINGS[] = {"FAKE_QUORVIL_SLEEP", "FAKE_MP4BOX_SLEEP", "FAKE_MP4BOX_SLEEP_ON"};

// True once the process has ended (a zombie waiting to be reaped).
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t state = line.rfind(')');
    return state == std::string::npos || line.compare(state, 3, ") Z") == 0;
}

}  // namespace

class TestOpenElsewhere : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void joinsTheRunningBatch();
    void startsABatchWhenIdle();
    void waitsForTheReportToClose();
    void withoutPathsRaisesTheWindow_data();
    void withoutPathsRaisesTheWindow();
    void refusesPathsThatNameNoFile();
    void withoutABusBothWorkAlone();
    void threeStartsAtOnceGiveOneProgram();

private:
    QString Input(const QString& name);
    // Runs the second start, this process serving the bus meanwhile; returns how it ended.
    testproc::Result SecondStart(const QStringList& paths, std::map<std::string, std::string> environment = {});
    // The mp4 of input name, as the fake multiplexer writes it.
    bool Converted(const QString& name) const;

    std::unique_ptr<QTemporaryDir> Work;
    fs::path App;
    std::unique_ptr<Tm_MainForm> Form;
    std::unique_ptr<TOpenService> Service;
    std::unique_ptr<TBoxCatcher> Boxes;
};

void TestOpenElsewhere::init()
{
    Work = std::make_unique<QTemporaryDir>();
    QVERIFY(Work->isValid());
    App = fs::path(Work->path().toStdString()) / "app";
    fake_tools::Install(App);
    // A copy, not a link: the program looks for the tools beside its real file.
    fs::copy_file(TOVRANE_PROGRAM, App / "Tovrane");
    for (const char* name : FAKE_SETTINGS)
        qunsetenv(name);
    Form = std::make_unique<Tm_MainForm>(App.string() + "/");
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Service = std::make_unique<TOpenService>(*Form);
    QCOMPARE(Service->Start({}), TSessionStart::Serving);
    Boxes = std::make_unique<TBoxCatcher>();
}

void TestOpenElsewhere::cleanup()
{
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    Boxes.reset();
    Service.reset();
    Form.reset();
}

QString TestOpenElsewhere::Input(const QString& name)
{
    const QString path = Work->filePath(name);
    testfile::write_file(path.toStdString(), testfile::FakePmp());
    return path;
}

bool TestOpenElsewhere::Converted(const QString& name) const
{
    return QFileInfo::exists(Work->filePath(QFileInfo(name).completeBaseName() + ".mp4"));
}

testproc::Result TestOpenElsewhere::SecondStart(const QStringList& paths, std::map<std::string, std::string> environment)
{
    std::vector<std::string> command = {(App / "Tovrane").string()};
    for (const QString& path : paths)
        command.push_back(path.toStdString());
    return testproc::run(command, {.env = std::move(environment),
                                   .err = testproc::Stderr::Capture,
                                   .on_started = [](pid_t pid) {
                                       QElapsedTimer timer;
                                       timer.start();
                                       while (!Ended(pid) && timer.elapsed() < 20000)
                                           QTest::qWait(10);
                                   },
                                   .timeout = std::chrono::milliseconds(1000)});
}

// Two paths during a batch: the second start exits at once, and both convert in
// this program's batch, which counts all three.
void TestOpenElsewhere::joinsTheRunningBatch()
{
    // One file at a time: the joined ones follow the first.
    const TJobsSetting jobs("1");
    // The first file's multiplexer outlasts a second start on a busy machine.
    qputenv("FAKE_MP4BOX_SLEEP", "6");
    qputenv("FAKE_MP4BOX_SLEEP_ON", "/.a.pmp.tovrane-");
    const QString b = Input("b.pmp"), c = Input("c.pmp");
    TBatchWatcher watcher;
    bool handed = false;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        if (handed || Part<QLabel>(dialog, "Count")->text() != QStringLiteral("进度：a.pmp (1/1)"))
            return;
        handed = true;
        const testproc::Result second = SecondStart({b, c});
        QVERIFY2(second.exit_status == 0, second.err.c_str());
        // The batch is still on its first file.
        QVERIFY(!Converted("a.pmp"));
    };
    QVERIFY(Drop(*Form, {QUrl::fromLocalFile(Input("a.pmp"))}));
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 20000);

    QVERIFY(handed);
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 3 个文件\r每个 MP4 都已逐帧与源文件核对"));
    QCOMPARE(watcher.CountTexts.last(), QStringLiteral("进度：已完成 3/3"));
    QCOMPARE(watcher.QueueNames, QStringList({"a.pmp", "b.pmp", "c.pmp"}));
    for (const char* name : {"a.pmp", "b.pmp", "c.pmp"})
        QVERIFY2(Converted(name), name);
}

void TestOpenElsewhere::startsABatchWhenIdle()
{
    const testproc::Result second = SecondStart({Input("a.pmp")});
    QVERIFY2(second.exit_status == 0, second.err.c_str());
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 20000);
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对"));
    QVERIFY(Converted("a.pmp"));
}

// Paths that come while the report is open start a batch once it has closed.
void TestOpenElsewhere::waitsForTheReportToClose()
{
    const QString b = Input("b.pmp");
    Boxes->Hold = true;
    // Runs while the first report is open: the window waits in it.
    Boxes->OnHeld = [&] {
        const testproc::Result second = SecondStart({b});
        QVERIFY2(second.exit_status == 0, second.err.c_str());
        QTest::qWait(1000);
        QVERIFY(!Converted("b.pmp"));
        Boxes->Hold = false;
    };
    QVERIFY(Drop(*Form, {QUrl::fromLocalFile(Input("a.pmp"))}));
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 2, 20000);
    QCOMPARE(Boxes->Boxes.at(1).text, QStringLiteral("恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对"));
    QVERIFY(Converted("b.pmp"));
}

void TestOpenElsewhere::withoutPathsRaisesTheWindow_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::newRow("behind another window") << false;
    QTest::newRow("minimised") << true;
}

// A second start without paths (the bus's Activate) brings the window back to the front,
// shown again where it was minimised.
void TestOpenElsewhere::withoutPathsRaisesTheWindow()
{
    QFETCH(bool, minimised);
    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("Elsewhere"));
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    if (minimised) {
        Form->showMinimized();
        QTRY_VERIFY(Form->isMinimized());
    }
    const testproc::Result second = SecondStart({});
    QVERIFY2(second.exit_status == 0, second.err.c_str());
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    QVERIFY(!Form->isMinimized());
    QVERIFY(Form->isVisible());
    QVERIFY(Boxes->Boxes.isEmpty());
}

// A call from elsewhere on the bus with a path that is not absolute, empty, or holds a NUL
// byte (cut there, it names clip.pmp, which the cleanup of its work files would remove):
// an error, and nothing of that call opens.
void TestOpenElsewhere::refusesPathsThatNameNoFile()
{
    // A connection of its own, so the call goes through the bus as another program's would.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QVERIFY(other.isConnected());
    const QByteArray b = Input("b.pmp").toUtf8(), clip = Input("clip.pmp").toUtf8();
    const QByteArrayList CALLS[] = {
        {"a.pmp"}, {b, "../c.pmp"}, {clip + '\0'}, {clip + '\0' + "/x"}, {""}, {b, clip + '\0'},
    };
    for (const QByteArrayList& paths : CALLS) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(OPEN_SERVICE), QString::fromLatin1(OPEN_OBJECT),
                                                           QString::fromLatin1(OPEN_INTERFACE), QStringLiteral("Open"));
        call << QVariant::fromValue(paths);
        QDBusPendingCall pending = other.asyncCall(call);
        QTRY_VERIFY(pending.isFinished());
        QVERIFY(pending.isError());
        QCOMPARE(pending.error().type(), QDBusError::InvalidArgs);
    }
    QTest::qWait(500);
    QVERIFY(Boxes->Boxes.isEmpty());
    QVERIFY(!Converted("b.pmp"));
    QVERIFY(testfile::read_file(clip.toStdString()) == testfile::FakePmp());
    QCOMPARE(QDir(Work->path()).entryList({"*.pmp*"}, QDir::AllEntries | QDir::Hidden), (QStringList{"b.pmp", "clip.pmp"}));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

// With no bus to be found the second start is a program of its own: it converts
// its file with its own tools, and this one's batch holds only its own.
void TestOpenElsewhere::withoutABusBothWorkAlone()
{
    qputenv("FAKE_MP4BOX_SLEEP", "2");
    QVERIFY(Drop(*Form, {QUrl::fromLocalFile(Input("a.pmp"))}));
    const std::string b = Input("b.pmp").toStdString();
    const std::string log = Work->filePath("second.log").toStdString();
    const testproc::Result second = testproc::run(
        {(App / "Tovrane").string(), b},
        {.env = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}, {"FAKE_LOG", log}},
         .err = testproc::Stderr::Capture,
         .on_started = [this](pid_t pid) {
             QTRY_VERIFY_WITH_TIMEOUT(Converted("b.pmp"), 20000);
             kill(pid, SIGTERM);
         },
         .timeout = std::chrono::milliseconds(20000)});
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 20000);
    QCOMPARE(Boxes->Boxes.at(0).text, QStringLiteral("恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对"));
    const std::vector<fake_tools::Call> calls = fake_tools::ReadLog(log);
    QVERIFY(!calls.empty());
    QCOMPARE(calls.front(), (fake_tools::Call{"Quorvil", b, "--output-prefix=work"}));
    QVERIFY(Converted("a.pmp"));
}

// Three starts at once with a file each, as a file manager's Open With on three files: the one
// that gets the name converts all three; the others hand theirs over and exit.
void TestOpenElsewhere::threeStartsAtOnceGiveOneProgram()
{
    // The name is free, as before any start.
    Service.reset();
    // The first file still converts when the others' come, so they join its batch: a report
    // would keep them waiting until it closed.
    qputenv("FAKE_MP4BOX_SLEEP", "3");
    const QStringList inputs = {Input("a.pmp"), Input("b.pmp"), Input("c.pmp")};
    QProcess starts[3];
    for (int i = 0; i < 3; ++i) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FAKE_LOG"), Work->filePath(QStringLiteral("start%1.log").arg(i)));
        starts[i].setProcessEnvironment(environment);
        starts[i].setProcessChannelMode(QProcess::ForwardedChannels);
    }
    QElapsedTimer together;
    together.start();
    for (int i = 0; i < 3; ++i)
        starts[i].start(QString::fromStdString((App / "Tovrane").string()), {inputs[i]});
    // A busy machine may spread them further; what they must give holds all the same.
    if (together.elapsed() >= 50)
        qWarning("the three starts took %lld ms", static_cast<long long>(together.elapsed()));
    for (QProcess& start : starts)
        QVERIFY(start.waitForStarted());

    const auto ended = [&starts] {
        return std::count_if(std::begin(starts), std::end(starts),
                             [](const QProcess& start) { return start.state() == QProcess::NotRunning; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(Converted("a.pmp") && Converted("b.pmp") && Converted("c.pmp"), 30000);
    QCOMPARE(ended(), 2);
    for (int i = 0; i < 3; ++i) {
        const std::vector<fake_tools::Call> calls =
            fake_tools::ReadLog(Work->filePath(QStringLiteral("start%1.log").arg(i)).toStdString());
        if (starts[i].state() == QProcess::NotRunning) {
            QCOMPARE(starts[i].exitStatus(), QProcess::NormalExit);
            QCOMPARE(starts[i].exitCode(), 0);
            QVERIFY(calls.empty());
        } else {
            QCOMPARE(std::count_if(calls.begin(), calls.end(),
                                   [](const fake_tools::Call& call) { return call.at(0) == "Quorvil"; }),
                     3);
            starts[i].terminate();
            QVERIFY(starts[i].waitForFinished(20000));
        }
    }
}

QTEST_MAIN(TestOpenElsewhere)
#include "tst_open_elsewhere.moc"
