// Word when a batch ends, on a private session bus: one desktop notification when the
// user works in another window and none while Tovrane is active, the launcher entry's
// progress, and a batch without a bus that ends as before.

#include "BoxCatcher.h"
#include "DesktopBus.h"
#include "DropEvent.h"
#include "MainForm.h"
#include "fake_tools.h"
#include "run_process.h"
#include "fake_input.h"
#include "whole_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const FAKE_SETTINGS[] = {"FAKE_QUORVIL_OUTPUT", "FAKE_MP4BOX", "FAKE_MP4BOX_ON", "FAKE_QUORVIL_SLEEP"};

// Tovrane with the fake tools in a folder of its own, and inputs beside it.
struct TProgramFolder {
    QTemporaryDir Work;
    fs::path App = fs::path(Work.path().toStdString()) / "app";

    TProgramFolder()
    {
        fake_tools::Install(App);
        // A copy, not a link: the program looks for the tools beside its real file.
        fs::copy_file(TOVRANE_PROGRAM, App / "Tovrane");
    }
    QStringList Inputs(const QStringList& names) const
    {
        QStringList paths;
        for (const QString& name : names) {
            paths << Work.filePath(name);
            testfile::write_file(paths.last().toStdString(), testfile::FakePmp());
        }
        return paths;
    }
};

// Runs xdnd-drop with these arguments; true when it succeeds within 30 s.
bool XdndDrop(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {XDND_DROP};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const testproc::Result run =
        testproc::run(command, {.err = testproc::Stderr::Capture, .timeout = std::chrono::seconds(30)});
    return !run.timed_out && run.exit_status == 0;
}

// Waits until a window of that title is on the display.
bool WindowShown(const QString& title)
{
    return XdndDrop({"geometry", title.toStdString()});
}

// With the program's window up, makes another one the active window and waits for the
// report box (and, on a bus, the notification).
void WatchFromElsewhere(QWidget& elsewhere, const QByteArray& mux, bool bus, const TNotificationService& service)
{
    QVERIFY(WindowShown("Tovrane"));
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    QVERIFY(XdndDrop({"focus", "Elsewhere"}));
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));

    // The report box still follows the notification.
    QVERIFY(WindowShown(mux == "ok" ? "Information" : "Error"));
    if (bus) {
        QVERIFY(service.WaitForCalls(1));
    } else {
        QTest::qWait(500);
    }
}

}  // namespace

class TestBatchEnd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void notifiesWhileAnotherWindowIsActive_data();
    void notifiesWhileAnotherWindowIsActive();
    void noNotificationWhileActive();
    void launcherEntryFollowsTheBar();
};

void TestBatchEnd::init()
{
    for (const char* name : FAKE_SETTINGS)
        qunsetenv(name);
}

void TestBatchEnd::notifiesWhileAnotherWindowIsActive_data()
{
    QTest::addColumn<bool>("bus");
    QTest::addColumn<QByteArray>("mux");  // the fake multiplexer's mode
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("urgency");
    QTest::addColumn<QString>("category");
    QTest::newRow("converted") << true << QByteArray("ok") << QStringLiteral("恭喜你，成功转换了 2 个文件") << ""
                               << "y 1" << "s transfer.complete";
    QTest::newRow("failed") << true << QByteArray("fail") << QStringLiteral("转换中发生错误")
                            << QStringLiteral("2 个文件转换失败") << "y 2" << "s transfer.error";
    // No bus to be found: the batch and its report as ever.
    QTest::newRow("no bus") << false << QByteArray("ok") << "" << "" << "" << "";
}

// The real program, opened with two files while a window of another program is active.
void TestBatchEnd::notifiesWhileAnotherWindowIsActive()
{
    QFETCH(bool, bus);
    QFETCH(QByteArray, mux);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(QString, urgency);
    QFETCH(QString, category);
    TNotificationService service;
    QVERIFY2(service.Start(), qPrintable(service.Error));
    const TProgramFolder folder;

    QWidget elsewhere;
    elsewhere.setWindowTitle(QStringLiteral("Elsewhere"));
    elsewhere.resize(200, 100);
    elsewhere.show();

    std::map<std::string, std::string> environment = {{"FAKE_QUORVIL_SLEEP", "1"}, {"FAKE_MP4BOX", mux.toStdString()}};
    if (!bus)
        environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/bus";
    std::vector<std::string> command = {(folder.App / "Tovrane").string()};
    for (const QString& input : folder.Inputs({"a.pmp", "b.pmp"}))
        command.push_back(input.toStdString());
    const testproc::Result program =
        testproc::run(command, {.env = environment, .err = testproc::Stderr::Capture, .on_started = [&](pid_t pid) {
                                    WatchFromElsewhere(elsewhere, mux, bus, service);
                                    kill(pid, SIGKILL);
                                }});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QString::fromLocal8Bit(QByteArray::fromStdString(program.err)).contains("dbus", Qt::CaseInsensitive),
             false);

    const QList<TNotifyCall> calls = service.Calls();
    if (!bus) {
        QVERIFY(calls.isEmpty());
        return;
    }
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].AppName, QStringLiteral("Tovrane"));
    QCOMPARE(calls[0].AppIcon, QStringLiteral("tovrane"));
    QCOMPARE(calls[0].Summary, summary);
    QCOMPARE(calls[0].Body, body);
    QCOMPARE(calls[0].Hints.value("desktop-entry"), QStringLiteral("s tovrane"));
    QCOMPARE(calls[0].Hints.value("urgency"), urgency);
    QCOMPARE(calls[0].Hints.value("category"), category);
}

// In-process: the window stays active through the batch, so only the marker sent
// afterwards reaches the server.
void TestBatchEnd::noNotificationWhileActive()
{
    TNotificationService service;
    QVERIFY2(service.Start(), qPrintable(service.Error));
    const TProgramFolder folder;
    Tm_MainForm form(folder.App.string() + "/");
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    TBoxCatcher boxes;

    QList<QUrl> urls;
    for (const QString& path : folder.Inputs({"a.pmp", "b.pmp"}))
        urls << QUrl::fromLocalFile(path);
    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 20000);
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);

    NotifyBatchEnd(QStringLiteral("marker"), QString(), false);
    QVERIFY(service.WaitForCalls(1));
    QTest::qWait(200);
    const QList<TNotifyCall> calls = service.Calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].Summary, QStringLiteral("marker"));
}

// The bar's fraction on the launcher entry while the batch runs, then hidden.
void TestBatchEnd::launcherEntryFollowsTheBar()
{
    TLauncherMonitor monitor;
    QVERIFY2(monitor.Start(), qPrintable(monitor.Error));
    const TProgramFolder folder;
    qputenv("FAKE_QUORVIL_SLEEP", "0.4");
    Tm_MainForm form(folder.App.string() + "/");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TBoxCatcher boxes;

    QList<QUrl> urls;
    for (const QString& path : folder.Inputs({"a.pmp", "b.pmp", "c.pmp"}))
        urls << QUrl::fromLocalFile(path);
    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 20000);
    QVERIFY(monitor.WaitFor([](const QList<TLauncherSignal>& signals_) {
        return !signals_.isEmpty() && signals_.last().Properties.value("progress-visible") == "boolean false";
    }));

    const QList<TLauncherSignal> signals_ = monitor.Signals();
    QVERIFY2(signals_.size() >= 3, "the progress shows while the batch runs");
    double previous = 0;
    for (int i = 0; i < signals_.size(); ++i) {
        const TLauncherSignal& signal = signals_[i];
        QCOMPARE(signal.Path, QStringLiteral("/com/canonical/unity/launcherentry/tovrane"));
        QCOMPARE(signal.AppUri, QStringLiteral("application://tovrane.desktop"));
        const QString visible = signal.Properties.value("progress-visible");
        QCOMPARE(visible, i + 1 < signals_.size() ? QStringLiteral("boolean true") : QStringLiteral("boolean false"));
        const QStringList progress = signal.Properties.value("progress").split(' ');
        QCOMPARE(progress.value(0), QStringLiteral("double"));
        const double fraction = progress.value(1).toDouble();
        QVERIFY(fraction >= previous);
        previous = fraction;
    }
    QCOMPARE(previous, 1.0);
}

QTEST_MAIN(TestBatchEnd)
#include "tst_batch_end.moc"
