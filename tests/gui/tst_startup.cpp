// Start-up: the tool check refuses to run with one error box and no main window.

#include "BatchWatcher.h"
#include "BoxCatcher.h"
#include "MainForm.h"
#include "StartUp.h"
#include "tools/Terminate.h"
#include "fake_tools.h"
#include "fake_input.h"
#include "whole_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Counts the times a main window is shown.
class TMainWindowShows : public QObject {
public:
    // Installed on the application object, so every object's events pass through this filter; the
    // destructor takes it off again so that a counter from a finished test no longer sees events.
    TMainWindowShows() { QCoreApplication::instance()->installEventFilter(this); }
    ~TMainWindowShows() override { QCoreApplication::instance()->removeEventFilter(this); }
    // The number of Show events that reached a Tm_MainForm; 0 means no main window ever appeared.
    int Count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<Tm_MainForm*>(receiver))
            ++Count;
        // Returning false lets the event go on to its receiver: the counter only watches and never
        // swallows a Show.
        return false;
    }
};

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    void missingTool_data();
    void missingTool();
    void openWithFiles();
    void allToolsPresent();
};

// Each row lists the tools to delete, the names to put back as folders, the names to leave in
// place but not executable, and the one tool the single error box must name.
void TestStartUp::missingTool_data()
{
    QTest::addColumn<QStringList>("removed");     // tools taken out of AppDir
    QTest::addColumn<QStringList>("folders");     // ... and put back as folders
    QTest::addColumn<QStringList>("unexecutable");
    QTest::addColumn<QString>("named");

    QTest::newRow("lame") << QStringList{"lame"} << QStringList() << QStringList() << "lame";
    // MP4Box is removed first, yet only Quorvil is expected: the box names one tool, in the order
    // of the program's check, not the order of removal.
    QTest::newRow("Quorvil and MP4Box: the first only")
        << QStringList{"MP4Box", "Quorvil"} << QStringList() << QStringList() << "Quorvil";
    QTest::newRow("MP4Box and neroAacEnc_SSE2")
        << QStringList{"neroAacEnc_SSE2", "MP4Box"} << QStringList() << QStringList() << "MP4Box";
    // lame is deleted and a folder takes its place, so a folder with a tool's name must count as
    // missing.
    QTest::newRow("a folder named lame") << QStringList{"lame"} << QStringList{"lame"} << QStringList() << "lame";
    // Nothing is deleted here; the file is present but loses its execute bits, and that alone must
    // count as missing.
    QTest::newRow("neroAacEnc_SSE2 not executable")
        << QStringList() << QStringList() << QStringList{"neroAacEnc_SSE2"} << "neroAacEnc_SSE2";
}

void TestStartUp::missingTool()
{
    QFETCH(QStringList, removed);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, unexecutable);
    QFETCH(QString, named);

    QTemporaryDir appDir;
    const fs::path app = appDir.path().toStdString();
    fake_tools::Install(app);
    for (const QString& name : removed)
        fs::remove(app / name.toStdString());
    // These folders are created after the removals above, so the name is already free.
    for (const QString& name : folders)
        fs::create_directory(app / name.toStdString());
    // The permissions are replaced, not added to: only owner read and write remain, so no execute
    // bit is left.
    for (const QString& name : unexecutable)
        fs::permissions(app / name.toStdString(), fs::perms::owner_read | fs::perms::owner_write);

    TMainWindowShows shows;
    TBoxCatcher boxes;
    const int status = RunTovrane(*qApp, app.string() + "/");

    QVERIFY(status != 0);
    QCOMPARE(shows.Count, 0);
    QCOMPARE(boxes.Boxes.size(), 1);
    const TCaughtBox& box = boxes.Boxes[0];
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // %1 is the directory without the trailing slash that was passed to RunTovrane, and %2 is the
    // named tool, e.g. "<dir>/lame".
    QCOMPARE(box.text, QStringLiteral("缺少 \"%1/%2\"").arg(appDir.path(), named));
    // The display name and the icon sizes are set even on this failing start, before any main
    // window.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Tovrane"));
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (int size : {16, 32, 48, 128})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

// Files named at the start are converted as one drop once the main window is up.
void TestStartUp::openWithFiles()
{
    QTemporaryDir work;
    const fs::path dir = work.path().toStdString();
    fs::create_directories(dir / "app");
    fake_tools::Install(dir / "app");
    qputenv("FAKE_LOG", (dir / "calls.log").c_str());
    std::vector<std::string> files;
    for (const char* name : {"a.pmp", "b c.pmp"}) {
        files.push_back((dir / name).string());
        QVERIFY(testfile::write_file(files.back(), testfile::FakePmp()));
    }

    TMainWindowShows shows;
    TBoxCatcher boxes;
    TBatchWatcher watcher;
    QTimer closer;
    // Every 20 ms, once a box has been caught and no modal widget is up (the report has been
    // dismissed), the main window is closed; that closing lets RunTovrane return.
    connect(&closer, &QTimer::timeout, [&] {
        if (!boxes.Boxes.isEmpty() && !QApplication::activeModalWidget() && m_MainForm)
            m_MainForm->close();
    });
    closer.start(20);
    // The files are passed as start arguments; "b c.pmp" checks that a name with a space stays
    // whole.
    const int status = RunTovrane(*qApp, (dir / "app").string() + "/", files);

    QCOMPARE(status, 0);
    QCOMPARE(shows.Count, 1);
    // A single count from 0/2 to 2/2 shows both files went in one batch rather than two.
    QCOMPARE(watcher.CountTexts,
             QStringList({"进度：已完成 0/2", "进度：已完成 1/2", "进度：已完成 2/2"}));
    QCOMPARE(watcher.QueueNames, QStringList({"a.pmp", "b c.pmp"}));
    QCOMPARE(boxes.Boxes.size(), 1);
    QCOMPARE(boxes.Boxes[0].title, QStringLiteral("Information"));
    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("恭喜你，成功转换了 2 个文件\r每个 MP4 都已逐帧与源文件核对"));
    for (const std::string& file : files)
        QVERIFY2(fs::exists(fs::path(file).replace_extension(".mp4")), file.c_str());
    // Called after the run so that the mark left by the ended event loop does not carry into the
    // next test.
    tovrane::ClearTerminate();
}

// Last: its event loop ends the way the program's does, and that marks the application as terminating.
void TestStartUp::allToolsPresent()
{
    QTemporaryDir appDir;
    fake_tools::Install(appDir.path().toStdString());

    TMainWindowShows shows;
    TBoxCatcher boxes;
    QTimer closer;
    // There is no drop here, so the window is closed as soon as it is visible, and no box is
    // expected.
    connect(&closer, &QTimer::timeout, [] {
        if (m_MainForm && m_MainForm->isVisible())
            m_MainForm->close();
    });
    closer.start(20);
    const int status = RunTovrane(*qApp, appDir.path().toStdString() + "/");

    QCOMPARE(status, 0);
    QCOMPARE(shows.Count, 1);
    QCOMPARE(boxes.Boxes.size(), 0);
    tovrane::ClearTerminate();
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
