// Batches with the real tools: the frame rate from each file's header, Cancel in the
// middle of a long file, and the program ended while each tool runs.

#include "BoxCatcher.h"
#include "DropEvent.h"
#include "MainForm.h"
#include "RadioGroup.h"
#include "WaitingDialog.h"
#include "ffprobe.h"
#include "process_list.h"
#include "run_process.h"
#include "whole_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

const fs::path APP_DIR = TOVRANE_APPDIR;
const fs::path MEDIA = TOVRANE_E2E_MEDIA;

// The rate the video track's time stamps give, e.g. "24000/1001".
QString VideoRate(const fs::path& file)
{
    return QString::fromStdString(testproc::stream_entry(testproc::on_path("ffprobe"), file.string(), "v:0",
                                                         "r_frame_rate"));
}

// Waits up to two minutes for such a process; false when none came.
bool WaitForTool(const std::string& program, const std::string& prefix)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        if (!testproc::processes_with({.prefix = prefix, .program = program}).empty())
            return true;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

QStringList FilesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

}  // namespace

class TestLongBatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rateFromEachHeader_data();
    void rateFromEachHeader();
    void cancelDuringTheEncoder_data();
    void cancelDuringTheEncoder();
    void endOfProgramEndsTheTool_data();
    void endOfProgramEndsTheTool();
};

void TestLongBatch::initTestCase()
{
    if (!fs::exists(MEDIA / "long.pmp") || !fs::exists(MEDIA / "aac2.pmp"))
        QSKIP("no test media");
    for (const char* tool : {"Quorvil", "lame", "neroAacEnc_SSE2", "MP4Box"})
        if (!fs::exists(APP_DIR / tool))
            QSKIP("a tool of AppDir is missing");
}

void TestLongBatch::rateFromEachHeader_data()
{
    QTest::addColumn<int>("rateItem");
    QTest::addColumn<QStringList>("rates");  // of the files made at 25, 29.97 and 23.976 fps
    QTest::newRow("自动") << 0 << QStringList{"25/1", "30000/1001", "24000/1001"};
    QTest::newRow("25.000") << 2 << QStringList{"25/1", "25/1", "25/1"};
}

void TestLongBatch::rateFromEachHeader()
{
    QFETCH(int, rateItem);
    QFETCH(QStringList, rates);
    QTemporaryDir work;
    const QStringList headerRates{"25/1", "30000/1001", "24000/1001"};
    QList<QUrl> urls;
    for (int i = 0; i < headerRates.size(); ++i) {
        const std::string pmp = work.filePath(QString("r%1.pmp").arg(i)).toStdString();
        const testproc::Result made = testproc::run({PMP_MAKE, "--fps", headerRates[i].toStdString(), "-o", pmp,
                                                     (MEDIA / "v.264").string(), (MEDIA / "a0.aac").string()});
        QCOMPARE(made.exit_status, 0);
        urls.append(QUrl::fromLocalFile(QString::fromStdString(pmp)));
    }
    Tm_MainForm form(APP_DIR.string() + "/");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QRadioButton* item = form.VideoRateRadio->Item(rateItem);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    TBoxCatcher boxes;

    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 60000);

    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("恭喜你，成功转换了 3 个文件"));
    for (int i = 0; i < rates.size(); ++i)
        QCOMPARE(VideoRate(work.filePath(QString("r%1.mp4").arg(i)).toStdString()), rates[i]);
}

void TestLongBatch::cancelDuringTheEncoder_data()
{
    QTest::addColumn<bool>("failedFirst");  // a file that fails comes before the three long ones
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");      // %1 stands for the folder of the inputs
    QTest::newRow("nothing failed") << false << false
                                    << QStringLiteral("已取消：成功转换了 0 个文件，3 个文件未转换");
    QTest::newRow("after a failed file")
        << true << true
        << QStringLiteral("转换中发生错误...........................\r[%1/bad.pmp]\r导出视频数据失败...\r"
                          "已取消：3 个文件未转换");
}

// Three 10-minute MP3 files, the first with an MP4 of an earlier run; Cancel while its
// encoder runs. Two seconds later no tool is left and no work file, the earlier MP4 is
// as it was and the others have none.
void TestLongBatch::cancelDuringTheEncoder()
{
    QFETCH(bool, failedFirst);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QTemporaryDir work;
    const QString folder = work.path();
    QList<QUrl> urls;
    if (failedFirst) {
        QVERIFY(testfile::write_file(work.filePath("bad.pmp").toStdString(), "not a PMP file\n"));
        urls.append(QUrl::fromLocalFile(work.filePath("bad.pmp")));
    }
    for (const char* name : {"one.pmp", "two.pmp", "three.pmp"}) {
        fs::copy_file(MEDIA / "long.pmp", work.filePath(name).toStdString());
        urls.append(QUrl::fromLocalFile(work.filePath(name)));
    }
    const QByteArray earlier = "an MP4 of an earlier run";
    QVERIFY(testfile::write_file(work.filePath("one.mp4").toStdString(), earlier.toStdString()));
    const QStringList before = FilesIn(folder);

    Tm_MainForm form(APP_DIR.string() + "/");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TBoxCatcher boxes;
    // The batch runs inside the drop's modal display: a timer watches for the encoder
    // there, clicks Cancel, and looks at what is left two seconds later.
    const std::string one = work.filePath("one.pmp").toStdString();
    bool clicked = false;
    bool disabled = false;
    std::vector<pid_t> toolsLeft;
    QStringList filesLeft;
    QByteArray earlierLeft;
    bool looked = false;
    QElapsedTimer clock;
    qint64 cleanAfter = -1;  // ms from the click until nothing was left
    QTimer watch;
    connect(&watch, &QTimer::timeout, &form, [&] {
        if (clicked) {
            if (cleanAfter < 0 && testproc::processes_with({.prefix = folder.toStdString()}).empty() &&
                FilesIn(folder) == before)
                cleanAfter = clock.elapsed();
            return;
        }
        if (!m_WaitingDialog || testproc::processes_with({.prefix = one, .program = "neroAacEnc_SSE2"}).empty())
            return;
        QTest::mouseClick(m_WaitingDialog->CancelButton, Qt::LeftButton);
        clicked = true;
        disabled = !m_WaitingDialog->CancelButton->isEnabled();
        clock.start();
        QTimer::singleShot(2000, &form, [&] {
            toolsLeft = testproc::processes_with({.prefix = folder.toStdString()});
            filesLeft = FilesIn(folder);
            earlierLeft =
                QByteArray::fromStdString(testfile::read_file(work.filePath("one.mp4").toStdString()).value_or(""));
            looked = true;
            watch.stop();
        });
    });
    watch.start(5);
    QVERIFY(Drop(form, urls));
    QTRY_VERIFY_WITH_TIMEOUT(looked, 120000);

    QVERIFY(clicked && disabled);
    qInfo("nothing left %lld ms after the click", cleanAfter);
    QVERIFY(toolsLeft.empty());
    QCOMPARE(filesLeft, before);
    QCOMPARE(earlierLeft, earlier);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 10000);
    QCOMPARE(boxes.Boxes[0].title, error ? QStringLiteral("Error") : QStringLiteral("Information"));
    QCOMPARE(boxes.Boxes[0].text, text.contains("%1") ? text.arg(folder) : text);
}

void TestLongBatch::endOfProgramEndsTheTool_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("lame") << "lame";
    QTest::newRow("encoder") << "neroAacEnc_SSE2";
    QTest::newRow("MP4Box") << "MP4Box";
}

// The program, opened with a short file and then a 10-minute MP3 file, gets SIGTERM
// while the tool works on the long one: two seconds later the program has ended, no
// tool is left and no work file; the short file's MP4 stays.
void TestLongBatch::endOfProgramEndsTheTool()
{
    QFETCH(QString, tool);
    QTemporaryDir work;
    const QString folder = work.path();
    fs::copy_file(MEDIA / "aac2.pmp", work.filePath("first.pmp").toStdString());
    fs::copy_file(MEDIA / "long.pmp", work.filePath("long.pmp").toStdString());

    const std::string first = work.filePath("first.pmp").toStdString();
    const std::string longer = work.filePath("long.pmp").toStdString();
    bool toolSeen = false;
    bool signalled = false;
    QElapsedTimer clock;
    const testproc::Result program =
        testproc::run({(APP_DIR / "Tovrane").string(), first, longer},
                      {.on_started =
                           [&](pid_t pid) {
                               toolSeen = WaitForTool(tool.toStdString(), longer);
                               signalled = toolSeen && kill(pid, SIGTERM) == 0;
                               if (!signalled)
                                   kill(pid, SIGKILL);
                               clock.start();
                           },
                       .timeout = std::chrono::seconds(10)});
    QVERIFY(toolSeen);
    QVERIFY(signalled);
    QVERIFY(!program.timed_out);
    qInfo("ended %lld ms after the signal", clock.elapsed());
    QTest::qWait(int(std::max<qint64>(0, 2000 - clock.elapsed())));

    QCOMPARE(program.signal, 0);
    QVERIFY(testproc::processes_with({.prefix = folder.toStdString()}).empty());
    QCOMPARE(FilesIn(folder), (QStringList{"first.mp4", "first.pmp", "long.pmp"}));
}

QTEST_MAIN(TestLongBatch)
#include "tst_long_batch.moc"
