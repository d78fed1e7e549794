// The real program told to terminate in the middle of a batch: it ends within two
// seconds, without a crash, starts no further file, ends the running tool and
// leaves no work file.

#include "fake_tools.h"
#include "process_list.h"
#include "run_process.h"
#include "fake_input.h"
#include "whole_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Ends the tools left running, and the processes that come to us when their parent ends:
// the tools the program left running come to us (we are their subreaper).
void EndLeftoverTools()
{
    for (int round = 0; round < 10; ++round) {
        const std::vector<pid_t> leftovers = testproc::children_of(getpid());
        if (leftovers.empty())
            return;
        for (pid_t pid : leftovers) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

}  // namespace

class TestSessionEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void terminateDuringBatch_data();
    void terminateDuringBatch();
    void reportBoxTitledExactly();
};

void TestSessionEnd::initTestCase()
{
    QVERIFY(prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
}

void TestSessionEnd::terminateDuringBatch_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestSessionEnd::terminateDuringBatch()
{
    QFETCH(int, signal);
    QTemporaryDir work;
    const fs::path app = fs::path(work.path().toStdString()) / "app";
    fake_tools::Install(app);
    // A copy, not a link: the program looks for the tools beside its real file.
    fs::copy_file(TOVRANE_PROGRAM, app / "Tovrane");
    QStringList uris;
    for (const char* name : {"a.pmp", "b.pmp", "c.pmp"}) {
        const QString path = work.filePath(name);
        testfile::write_file(path.toStdString(), testfile::FakePmp());
        uris.append(QUrl::fromLocalFile(path).toString());
    }
    const QString log = work.filePath("calls.log");

    std::vector<std::string> dropCommand = {XDND_DROP, "drop", "Tovrane"};
    for (const QString& uri : uris)
        dropCommand.push_back(uri.toStdString());
    testproc::Result drop;
    bool logged = false;
    bool signalled = false;
    QElapsedTimer clock;
    const testproc::Result program = testproc::run(
        {(app / "Tovrane").string()},
        {.env = {{"FAKE_LOG", log.toStdString()}, {"FAKE_QUORVIL_SLEEP", "5"}},
         .err = testproc::Stderr::Capture,
         .on_started =
             [&](pid_t pid) {
                 drop = testproc::run(dropCommand,
                                      {.err = testproc::Stderr::Capture, .timeout = std::chrono::seconds(15)});
                 // Quorvil has started on the first file and sleeps.
                 logged = drop.exit_status == 0 &&
                          QTest::qWaitFor([&] { return fake_tools::ReadLog(log.toStdString()).size() == 1; }, 10000);
                 clock.start();
                 signalled = logged && kill(pid, signal) == 0;
                 if (!signalled)
                     kill(pid, SIGKILL);
             },
         .timeout = std::chrono::seconds(5)});
    QVERIFY(!drop.timed_out);
    QVERIFY2(drop.exit_status == 0, drop.err.c_str());
    QVERIFY(logged);
    QVERIFY(signalled);
    QVERIFY(!program.timed_out);
    const qint64 elapsed = clock.elapsed();
    qInfo("ended %lld ms after the signal", elapsed);

    const QByteArray errors = QByteArray::fromStdString(program.err);
    QCOMPARE(program.signal, 0);
    QVERIFY2(program.exit_status == 0, errors.constData());
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
    QVERIFY2(elapsed < EXIT_BOUND_MS, qPrintable(QString("ended after %1 ms").arg(elapsed)));

    const auto calls = fake_tools::ReadLog(log.toStdString());
    QCOMPARE(calls.size(), size_t(1));  // no further file, no further stage
    QCOMPARE(calls[0].at(0), std::string("Quorvil"));
    // The tool was ended with the program, and its files are gone. A tool's own child,
    // killed with it, may take a moment longer to go.
    const bool toolLeft = !testproc::processes_left_with({.prefix = work.path().toStdString()}).empty();
    EndLeftoverTools();
    QVERIFY(!toolLeft);
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             (QStringList{"a.pmp", "b.pmp", "c.pmp", "calls.log"}));
}

// The window system sees the box's own title, with no application name appended.
void TestSessionEnd::reportBoxTitledExactly()
{
    QTemporaryDir work;
    const fs::path app = fs::path(work.path().toStdString()) / "app";
    fake_tools::Install(app);
    fs::copy_file(TOVRANE_PROGRAM, app / "Tovrane");
    const QString input = work.filePath("clip.pmp");
    testfile::write_file(input.toStdString(), testfile::FakePmp());

    testproc::Result find;
    testproc::run({(app / "Tovrane").string(), input.toStdString()}, {.on_started = [&](pid_t pid) {
                      find = testproc::run({XDND_DROP, "geometry", "Information"},
                                           {.err = testproc::Stderr::Capture, .timeout = std::chrono::seconds(15)});
                      kill(pid, SIGKILL);
                  }});
    QVERIFY(!find.timed_out);
    QVERIFY2(find.exit_status == 0, find.err.c_str());
}

QTEST_MAIN(TestSessionEnd)
#include "tst_session_end.moc"
