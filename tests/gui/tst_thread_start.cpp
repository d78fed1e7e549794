// A drop whose worker thread cannot be created: one error box that says why, no
// progress window, no tool run, and the window takes the next drop.

#include "BoxCatcher.h"
#include "MainForm.h"
#include "WaitingDialog.h"
#include "fake_tools.h"
#include "fake_input.h"
#include "whole_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace {

// While set, creating a thread fails as it does when the system is out of threads.
std::atomic<bool> noThreads{false};

}  // namespace

// Defined in the test program, so it is found before the system's version; dlsym with RTLD_NEXT
// fetches the real function to pass calls on to.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // Static, so the lookup runs once, on the first call.
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    // While the flag is set, it returns EAGAIN without touching thread, as a real failure would.
    if (noThreads)
        return EAGAIN;
    return next(thread, attributes, start, argument);
}

class TestThreadStart : public QObject {
    Q_OBJECT
private slots:
    void failedStartIsReportedAndTheWindowStaysUsable();
};

void TestThreadStart::failedStartIsReportedAndTheWindowStaysUsable()
{
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkpath("app"));
    fake_tools::Install(work.filePath("app").toStdString());
    const QString log = work.filePath("calls.log");
    qputenv("FAKE_LOG", QFile::encodeName(log));
    const QString input = work.filePath("clip.pmp");
    QVERIFY(testfile::write_file(QFile::encodeName(input).toStdString(), testfile::FakePmp()));

    Tm_MainForm form(QFile::encodeName(work.filePath("app") + '/').toStdString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TBoxCatcher boxes;
    bool progressShown = false;
    QTimer poll;
    // Polled every 5 ms so that even a briefly shown progress window is caught; once true, the
    // flag stays true.
    connect(&poll, &QTimer::timeout, [&] { progressShown = progressShown || (m_WaitingDialog && m_WaitingDialog->isVisible()); });
    poll.start(5);

    // The flag is set only around the first drop and cleared as soon as its box is caught, so the
    // second drop's worker can start.
    noThreads = true;
    form.OpenFiles({QFile::encodeName(input).toStdString()});
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 10000);
    noThreads = false;
    QCOMPARE(boxes.Boxes.at(0).title, QStringLiteral("Error"));
    QCOMPARE(boxes.Boxes.at(0).icon, QMessageBox::Critical);
    // The box must carry the message for the very code that pthread_create returned.
    QCOMPARE(boxes.Boxes.at(0).text, QStringLiteral("Thread creation error: ") + QString::fromLocal8Bit(strerror(EAGAIN)));
    QVERIFY(!progressShown);
    // An empty log means no fake tool was run.
    QVERIFY(fake_tools::ReadLog(log.toStdString()).empty());

    // The next drop converts.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    form.OpenFiles({QFile::encodeName(input).toStdString()});
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 2, 20000);
    QCOMPARE(boxes.Boxes.at(1).text, QStringLiteral("恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对"));
    // The flag was still false after the first drop, so this progress window came from the second.
    QVERIFY(progressShown);
}

QTEST_MAIN(TestThreadStart)
#include "tst_thread_start.moc"
