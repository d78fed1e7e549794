// Word to the desktop: the notification and the launcher entry as a server and dbus-monitor
// see them on a private session bus, and both without a bus or without a server.

#include "DesktopBus.h"
#include "DesktopSignals.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QtTest>

namespace {

using THints = QMap<QString, QString>;
using TProperties = QMap<QString, QString>;

// Builds the property map the monitor is expected to record for one Update signal, each value
// written as its D-Bus type and text; for example Shown("0.25", true) gives progress "double 0.25"
// and progress-visible "boolean true".
TProperties Shown(const QString& progress, bool visible)
{
    return {{QStringLiteral("progress"), QStringLiteral("double ") + progress},
            {QStringLiteral("progress-visible"), visible ? QStringLiteral("boolean true") : QStringLiteral("boolean false")}};
}

// Keeps only the properties of each signal, in arrival order, so a comparison against a list
// checks both the values and their order.
QList<TProperties> PropertiesOf(const QList<TLauncherSignal>& seen)
{
    QList<TProperties> properties;
    for (const TLauncherSignal& signal : seen)
        properties << signal.Properties;
    return properties;
}

// Predicate for TLauncherMonitor::WaitFor that holds once count signals have arrived; more may
// follow, so tests that need an exact number compare the size afterwards.
auto SeenAtLeast(qsizetype count)
{
    return [count](const QList<TLauncherSignal>& seen) { return seen.size() >= count; };
}

}  // namespace

class TestDesktopSignals : public QObject {
    Q_OBJECT
private slots:
    void notify_data();
    void notify();
    void notifyServerNeverAnswers();
    void notifyWithoutServer();
    void launcherEntry();
    void launcherHeldValueFollows();
    void launcherFinishTakesHeldValue();
    void launcherRateLimit();
    void noSessionBus();
};

void TestDesktopSignals::notify_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<THints>("hints");

    // Hints are compared as "signature value" strings: "y 1" is a byte and "s tovrane" a string;
    // the failed row differs only in body, urgency byte and category.
    QTest::newRow("converted") << QStringLiteral("成功转换了 3 个文件") << QString() << false
                               << THints{{"desktop-entry", "s tovrane"},
                                         {"urgency", "y 1"},
                                         {"category", "s transfer.complete"}};
    QTest::newRow("failed") << QStringLiteral("转换中发生错误") << QStringLiteral("2 个文件转换失败，1 个文件未转换")
                            << true
                            << THints{{"desktop-entry", "s tovrane"},
                                      {"urgency", "y 2"},
                                      {"category", "s transfer.error"}};
}

void TestDesktopSignals::notify()
{
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(bool, failed);
    QFETCH(THints, hints);

    // The service must be on the bus before NotifyBatchEnd, or the call has no receiver.
    TNotificationService service;
    QVERIFY2(service.Start(), qPrintable(service.Error));
    NotifyBatchEnd(summary, body, failed);
    // A second notification marks the end: anything more the first sent comes before it.
    NotifyBatchEnd(QStringLiteral("marker"), QString(), false);
    QVERIFY(QTest::qWaitFor([&] {
        const QList<TNotifyCall> calls = service.Calls();
        return !calls.isEmpty() && calls.last().Summary == QStringLiteral("marker");
    }, DesktopBusDeadline));

    // The marker is dropped so that only calls made before it remain to be searched.
    QList<TNotifyCall> calls = service.Calls();
    calls.removeLast();
    QStringList summaries;
    for (const TNotifyCall& call : calls)
        summaries << call.Summary;
    // Exactly one call with this summary: a missing notification or a duplicate both fail here,
    // and the joined summaries show what arrived.
    QVERIFY2(summaries.count(summary) == 1, qPrintable(summaries.join(" | ")));
    const TNotifyCall& call = calls[summaries.indexOf(summary)];
    QCOMPARE(call.AppName, QStringLiteral("Tovrane"));
    QCOMPARE(call.ReplacesId, 0);
    QCOMPARE(call.AppIcon, QStringLiteral("tovrane"));
    QCOMPARE(call.Summary, summary);
    QCOMPARE(call.Body, body);
    QCOMPARE(call.Actions, QStringList());
    QCOMPARE(call.Hints, hints);
    QCOMPARE(call.ExpireTimeout, -1);
}

void TestDesktopSignals::notifyServerNeverAnswers()
{
    // Built with false, unlike the other tests; this test only checks that NotifyBatchEnd returns
    // quickly and that the call still reaches the service.
    TNotificationService service(false);
    QVERIFY2(service.Start(), qPrintable(service.Error));
    QElapsedTimer call;
    call.start();
    NotifyBatchEnd(QStringLiteral("成功转换了 1 个文件"), QString(), false);
    // A call that waited for the answer would come back only at Qt's timeout of 25 s.
    QVERIFY2(call.elapsed() < 10000, "NotifyBatchEnd waited for the server");
    // Even unanswered, the call must have been delivered.
    QVERIFY(service.WaitForCalls(1));
}

void TestDesktopSignals::notifyWithoutServer()
{
    // The bus answers with an error; nothing shows it, and a server that comes later
    // gets only what is sent after it came.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Sent while no service exists; it must neither print a warning (failOnWarning) nor reach the
    // service started afterwards.
    NotifyBatchEnd(QStringLiteral("nobody"), QString(), false);
    TNotificationService service;
    QVERIFY2(service.Start(), qPrintable(service.Error));
    NotifyBatchEnd(QStringLiteral("later"), QString(), false);
    QVERIFY(service.WaitForCalls(1));
    const QList<TNotifyCall> calls = service.Calls();
    // A size of one proves the first call was not held and delivered late.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].Summary, QStringLiteral("later"));
}

void TestDesktopSignals::launcherEntry()
{
    TLauncherMonitor monitor;
    QVERIFY2(monitor.Start(), qPrintable(monitor.Error));
    TLauncherEntry entry;
    // The first progress value goes out at once, so one signal is awaited before Finish.
    entry.Progress(0.25);
    QVERIFY(monitor.WaitFor(SeenAtLeast(1)));
    entry.Finish();
    QVERIFY(monitor.WaitFor(SeenAtLeast(2)));

    const QList<TLauncherSignal> seen = monitor.Signals();
    QCOMPARE(seen.size(), 2);
    for (const TLauncherSignal& signal : seen) {
        QCOMPARE(signal.Path, QStringLiteral("/com/canonical/unity/launcherentry/tovrane"));
        QCOMPARE(signal.Interface, QStringLiteral("com.canonical.Unity.LauncherEntry"));
        QCOMPARE(signal.Member, QStringLiteral("Update"));
        QCOMPARE(signal.AppUri, QStringLiteral("application://tovrane.desktop"));
    }
    QCOMPARE(seen[0].Properties, Shown("0.25", true));
    // Finish repeats the last progress, 0.25, with progress-visible false.
    QCOMPARE(seen[1].Properties, Shown("0.25", false));
}

void TestDesktopSignals::launcherHeldValueFollows()
{
    TLauncherMonitor monitor;
    QVERIFY2(monitor.Start(), qPrintable(monitor.Error));
    TLauncherEntry entry;
    entry.Progress(0.1);
    // 0.1 was just sent, so 0.2 is held; 0.5 then replaces it, and the held 0.5 goes out later,
    // which makes two signals, with 0.2 never appearing.
    entry.Progress(0.2);  // held, then replaced
    entry.Progress(0.5);
    QVERIFY(monitor.WaitFor(SeenAtLeast(2)));
    QCOMPARE(PropertiesOf(monitor.Signals()), (QList<TProperties>{Shown("0.1", true), Shown("0.5", true)}));
}

void TestDesktopSignals::launcherFinishTakesHeldValue()
{
    TLauncherMonitor monitor;
    QVERIFY2(monitor.Start(), qPrintable(monitor.Error));
    TLauncherEntry entry;
    entry.Progress(0.1);
    entry.Progress(0.9);  // held
    // Finish sends the held 0.9 at once, hidden, rather than waiting for it to be sent visible.
    entry.Finish();
    // Past the quarter second the held value would have waited for, a marker from an entry
    // of its own: nothing of the first entry may come between.
    QTest::qWait(400);
    // A new entry with no progress finishes with "0", hidden, giving a third signal that comes
    // after anything still due from the first entry.
    TLauncherEntry marker;
    marker.Finish();
    QVERIFY(monitor.WaitFor(SeenAtLeast(3)));
    QCOMPARE(PropertiesOf(monitor.Signals()),
             (QList<TProperties>{Shown("0.1", true), Shown("0.9", false), Shown("0", false)}));
}

void TestDesktopSignals::launcherRateLimit()
{
    TLauncherMonitor monitor;
    QVERIFY2(monitor.Start(), qPrintable(monitor.Error));
    TLauncherEntry entry;
    QElapsedTimer calls;
    calls.start();
    // One hundred calls at least 10 ms apart, so the loop takes about a second or more.
    for (int step = 1; step <= 100; ++step) {
        entry.Progress(step / 100.0);
        QTest::qWait(10);
    }
    // Measured before Finish, so the bound below counts only the time the calls lasted.
    const qint64 callsMs = calls.elapsed();
    entry.Finish();
    QVERIFY(monitor.WaitFor([](const QList<TLauncherSignal>& seen) {
        return !seen.isEmpty() && seen.last().Properties["progress-visible"] == "boolean false";
    }));

    const QList<TLauncherSignal> seen = monitor.Signals();
    // Every signal except the last one, which comes from Finish.
    const QList<TLauncherSignal> shown = seen.mid(0, seen.size() - 1);
    // One at the start, then at most one a quarter second while the calls went on, and
    // the held one after them; however long the calls took.
    QVERIFY2(shown.size() <= callsMs / 250 + 2,
             qPrintable(QStringLiteral("%1 signals in %2 ms").arg(shown.size()).arg(callsMs)));
    // At least the first value and the held one after the loop.
    QVERIFY(shown.size() >= 2);
    double last = 0;
    for (const TLauncherSignal& signal : shown) {
        QCOMPARE(signal.Properties["progress-visible"], QStringLiteral("boolean true"));
        // "double 0.37" splits at the space; field 1 is "0.37", which becomes 0.37.
        const double progress = signal.Properties["progress"].section(' ', 1).toDouble();
        // Strictly rising, so no value is sent twice and no older value is sent after a newer one.
        QVERIFY2(progress > last, qPrintable(signal.Properties["progress"]));
        last = progress;
    }
    QCOMPARE(seen.last().Properties, Shown("1", false));
}

void TestDesktopSignals::noSessionBus()
{
    // The ctest entry named in the message runs this with the variable cleared; with a bus address
    // present the test can't prove the no-bus path.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("runs as gui.desktop_signals_no_bus, in a process without a session bus");
    QVERIFY2(!QDBusConnection::sessionBus().isConnected(), "a session bus was found all the same");
    // No checks follow: the test passes if these calls return without crashing or hanging when
    // there is no bus.
    NotifyBatchEnd(QStringLiteral("转换中发生错误"), QStringLiteral("1 个文件转换失败"), true);
    TLauncherEntry entry;
    entry.Progress(0.1);
    entry.Progress(0.5);  // held, and sent to no bus
    QTest::qWait(400);
    entry.Finish();
}

// Runs under a QCoreApplication, without a GUI, which is enough for D-Bus and timers.
QTEST_GUILESS_MAIN(TestDesktopSignals)
#include "tst_desktop_signals.moc"
