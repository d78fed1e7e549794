// The real program told to terminate in the middle of a batch: it ends within two
// seconds, without a crash, starts no further file, ends the running tool and
// leaves no work file.

#include "ToolProcesses.h"
#include "fake_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The processes whose parent is this one: tools the program left running come to us
// (we are their subreaper), besides the processes QProcess started.
std::vector<pid_t> OwnChildren()
{
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state;
        pid_t parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            children.push_back(std::stoi(name));
    }
    return children;
}

// Ends the tools left running, and the processes that come to us when their parent ends.
void EndLeftoverTools()
{
    for (int round = 0; round < 10; ++round) {
        const std::vector<pid_t> leftovers = OwnChildren();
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
        std::ofstream(path.toStdString()) << "PMP input";
        uris.append(QUrl::fromLocalFile(path).toString());
    }
    const QString log = work.filePath("calls.log");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FAKE_LOG", log);
    environment.insert("FAKE_QUORVIL_SLEEP", "5");
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString((app / "Tovrane").string()), {});
    QVERIFY(program.waitForStarted());

    QProcess drop;
    drop.start(XDND_DROP, QStringList{"drop", "Tovrane"} + uris);
    QVERIFY(drop.waitForFinished(15000));
    QVERIFY2(drop.exitCode() == 0, drop.readAllStandardError().constData());

    // Quorvil has started on the first file and sleeps.
    QTRY_VERIFY_WITH_TIMEOUT(fake_tools::ReadLog(log.toStdString()).size() == 1, 10000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(kill(pid_t(program.processId()), signal) == 0);
    QVERIFY(program.waitForFinished(5000));
    const qint64 elapsed = clock.elapsed();
    qInfo("ended %lld ms after the signal", elapsed);

    const QByteArray errors = program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, errors.constData());
    QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
    QVERIFY2(elapsed < EXIT_BOUND_MS, qPrintable(QString("ended after %1 ms").arg(elapsed)));

    const auto calls = fake_tools::ReadLog(log.toStdString());
    QCOMPARE(calls.size(), size_t(1));  // no further file, no further stage
    QCOMPARE(calls[0].at(0), std::string("Quorvil"));
    // The tool was ended with the program, and its files are gone. A tool's own child,
    // killed with it, may take a moment longer to go.
    bool toolLeft = true;
    for (int i = 0; i < 100 && toolLeft; ++i) {
        toolLeft = !ToolsWorkingOn("", work.path().toStdString()).empty();
        if (toolLeft)
            QTest::qWait(10);
    }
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
    std::ofstream(input.toStdString()) << "PMP input";

    QProcess program;
    program.start(QString::fromStdString((app / "Tovrane").string()), {input});
    QVERIFY(program.waitForStarted());
    QProcess find;
    find.start(XDND_DROP, {"geometry", "Information"});
    QVERIFY(find.waitForFinished(15000));
    QVERIFY2(find.exitCode() == 0, find.readAllStandardError().constData());
    program.kill();
    program.waitForFinished();
}

QTEST_MAIN(TestSessionEnd)
#include "tst_session_end.moc"
