// Tovrane on Qt's wayland platform, run by wayland_test.sh under a headless weston:
// start-up with files to open, the progress window over the main window, the report
// box, a drop delivered in-process, and Cancel. Not one message of Qt's platform layer.

#include "Parts.h"
#include "BatchWatcher.h"
#include "BoxCatcher.h"
#include "DropEvent.h"
#include "MainForm.h"
#include "StartUp.h"
#include "tools/Terminate.h"
#include "WaitingDialog.h"
#include "fake_tools.h"
#include "fake_input.h"
#include "whole_file.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Messages of the categories qt.qpa.*, seen while the tests run.
QStringList platformMessages;
QtMessageHandler forwardTo = nullptr;

void CatchPlatformMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // context.category can be null, so it is checked before it is read; only categories that begin
    // with qt.qpa are recorded.
    if (context.category && QByteArray(context.category).startsWith("qt.qpa"))
        platformMessages.append(QString::fromLatin1(context.category) + ": " + message);
    // Every message still goes on to the handler that was in place before, so the usual test
    // output is unchanged.
    forwardTo(type, context, message);
}

}  // namespace

// init gives each test function a fresh temporary folder that holds fake tools and their call log;
// cleanupTestCase fails the whole run if the platform layer logged anything.
class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void startUpWithFilesToOpen();
    void dropDeliveredInProcess();
    void cancelDuringTheSplit();

private:
    std::vector<std::string> MakeInputs(const QStringList& names);
    std::unique_ptr<QTemporaryDir> Work;
};

// The catcher is installed first so messages from the whole run are seen. The platform check then
// fails at once, because the later checks mean nothing outside wayland.
void TestWayland::initTestCase()
{
    forwardTo = qInstallMessageHandler(CatchPlatformMessage);
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void TestWayland::cleanupTestCase()
{
    // The previous handler is put back before the check, so the failure text goes through it.
    qInstallMessageHandler(forwardTo);
    QVERIFY2(platformMessages.isEmpty(), qPrintable(platformMessages.join('\n')));
}

// Runs before each test function. Replacing Work destroys the previous QTemporaryDir, which
// removes its folder. FAKE_LOG tells the fake tools where to log their calls.
void TestWayland::init()
{
    Work = std::make_unique<QTemporaryDir>();
    fake_tools::Install(Work->filePath("app").toStdString());
    qputenv("FAKE_LOG", QFile::encodeName(Work->filePath("calls.log")));
}

// Writes a fake PMP under each name inside Work and returns the encoded paths in the same order.
std::vector<std::string> TestWayland::MakeInputs(const QStringList& names)
{
    std::vector<std::string> files;
    for (const QString& name : names) {
        files.push_back(QFile::encodeName(Work->filePath(name)).toStdString());
        testfile::write_file(files.back(), testfile::FakePmp());
    }
    return files;
}

// Open With two files: both convert with the progress window over the main window,
// then the report box; the compositor finds the icon through the desktop file name.
void TestWayland::startUpWithFilesToOpen()
{
    // The space in "b c.pmp" checks that a path with a space reaches the tools whole.
    const std::vector<std::string> files = MakeInputs({"a.pmp", "b c.pmp"});
    TBoxCatcher boxes;
    TBatchWatcher watcher;
    // Starts true and is ANDed at every call while the dialog is visible, so one call where the
    // dialog is not transient for the main window leaves it false.
    bool overMainWindow = true;
    int calls = 0;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        if (!dialog.isVisible())
            return;
        ++calls;
        // windowHandle() and m_MainForm are checked before use, and a null in either counts as a
        // failure.
        overMainWindow = overMainWindow && dialog.windowHandle() && m_MainForm &&
                         dialog.windowHandle()->transientParent() == m_MainForm->windowHandle();
    };
    QTimer closer;
    // Ends the run once a report box has been caught and no modal window is open: closing the main
    // window is how the test stops RunTovrane.
    connect(&closer, &QTimer::timeout, [&] {
        if (!boxes.Boxes.isEmpty() && !QApplication::activeModalWidget() && m_MainForm)
            m_MainForm->close();
    });
    closer.start(20);
    const int status = RunTovrane(*qApp, QFile::encodeName(Work->filePath("app") + '/').toStdString(), files);
    tovrane::ClearTerminate();

    QCOMPARE(status, 0);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("tovrane"));
    QVERIFY(calls > 0);
    QVERIFY(overMainWindow);
    // Two files give three progress texts: 0/2 before the first file, then one after each file.
    QCOMPARE(watcher.CountTexts, QStringList({"进度：已完成 0/2", "进度：已完成 1/2", "进度：已完成 2/2"}));
    QCOMPARE(watcher.QueueNames, QStringList({"a.pmp", "b c.pmp"}));
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Boxes[0].title, QStringLiteral("Information"));
    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("恭喜你，成功转换了 2 个文件\r每个 MP4 都已逐帧与源文件核对"));
    for (const std::string& file : files)
        QVERIFY2(fs::exists(fs::path(file).replace_extension(".mp4")), file.c_str());
}

// No real drop can be made on a headless compositor: the event the platform would deliver.
void TestWayland::dropDeliveredInProcess()
{
    const std::vector<std::string> files = MakeInputs({"one.pmp", "two.pmp"});
    Tm_MainForm form(QFile::encodeName(Work->filePath("app") + '/').toStdString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TBoxCatcher boxes;

    QList<QUrl> urls;
    for (const std::string& file : files)
        urls.append(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 20000);
    // Waits for the report box to close before its text is checked.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("恭喜你，成功转换了 2 个文件\r每个 MP4 都已逐帧与源文件核对"));
    for (const std::string& file : files)
        QVERIFY2(fs::exists(fs::path(file).replace_extension(".mp4")), file.c_str());
}

// Cancel clicked while the first of three files is split: the splitter is ended and no
// further file starts.
void TestWayland::cancelDuringTheSplit()
{
    const std::vector<std::string> files = MakeInputs({"one.pmp", "two.pmp", "three.pmp"});
    Tm_MainForm form(QFile::encodeName(Work->filePath("app") + '/').toStdString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TBoxCatcher boxes;
    // Keeps the fake splitter running long enough for the click to land while the first file is
    // split.
    qputenv("FAKE_QUORVIL_SLEEP", "30");
    QTimer clicker;
    connect(&clicker, &QTimer::timeout, [&] {
        // Clicks only when the dialog is shown and the call log has an entry, that is, once a tool
        // has started.
        if (!m_WaitingDialog || !m_WaitingDialog->isVisible() || fake_tools::ReadLog(Work->filePath("calls.log").toStdString()).empty())
            return;
        // Stopped before the click so Cancel is clicked once only.
        clicker.stop();
        QTest::mouseClick(Part<QPushButton>(*m_WaitingDialog, "CancelButton"), Qt::LeftButton);
    });
    clicker.start(20);

    QList<QUrl> urls;
    for (const std::string& file : files)
        urls.append(QUrl::fromLocalFile(QFile::decodeName(file.c_str())));
    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 20000);
    // Cleared so later tests run without the delay.
    qunsetenv("FAKE_QUORVIL_SLEEP");
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(boxes.Boxes[0].title, QStringLiteral("Information"));
    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("已取消：成功转换了 0 个文件，3 个文件未转换"));
    // One logged call means only the first file's splitter ran; no later file started.
    QCOMPARE(fake_tools::ReadLog(Work->filePath("calls.log").toStdString()).size(), size_t(1));
    for (const std::string& file : files)
        QVERIFY2(!fs::exists(fs::path(file).replace_extension(".mp4")), file.c_str());
}

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
