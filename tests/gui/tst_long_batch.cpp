// Batches with the real tools: the frame rate from each file's header, four files at
// once, Cancel in the middle of a long file and of four at once, and the program ended
// while each tool runs.

#include "Parts.h"
#include "BatchWatcher.h"
#include "BoxCatcher.h"
#include "DropEvent.h"
#include "JobsSetting.h"
#include "MainForm.h"
#include "RadioGroup.h"
#include "WaitingDialog.h"
#include "decoded_frames.h"
#include "ffprobe.h"
#include "process_list.h"
#include "run_process.h"
#include "whole_file.h"
#include "error_entry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

const fs::path APP_DIR = TOVRANE_APPDIR;
// The report's heading when a file failed.
const QString FAILED = QStringLiteral("转换中发生错误...........................\r");
const fs::path MEDIA = TOVRANE_E2E_MEDIA;

// The rate the video track's time stamps give, e.g. "24000/1001".
QString VideoRate(const fs::path& file)
{
    return QString::fromStdString(testproc::stream_entry(testproc::on_path("ffprobe"), file.string(), "v:0",
                                                         "r_frame_rate"));
}

// The start of the path of P's private work folder while it converts.
std::string WorkFolderOf(const std::string& P)
{
    const size_t slash = P.rfind('/');
    return P.substr(0, slash + 1) + "." + P.substr(slash + 1) + ".tovrane-";
}

// Waits up to two minutes for such a process working in a folder whose path
// begins with cwd; false when none came.
bool WaitForTool(const std::string& program, const std::string& cwd)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        if (!testproc::processes_with({.program = program, .cwd = cwd}).empty())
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

const QStringList FOUR{"one.pmp", "two.pmp", "three.pmp", "four.pmp"};

}  // namespace

class TestLongBatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fourAtOnce();
    void cancelWhileFourRun();
    void rateFromEachHeader_data();
    void rateFromEachHeader();
    void cancelDuringTheEncoder_data();
    void cancelDuringTheEncoder();
    void endOfProgramEndsTheTool_data();
    void endOfProgramEndsTheTool();
    void damagedMp4FailsItsFile_data();
    void damagedMp4FailsItsFile();

private:
    // Copies of the one-minute file into folder under these names.
    QList<QUrl> MinuteCopies(const QTemporaryDir& folder, const QStringList& names) const;

    // A one-minute MP3 file, long enough that four run at once, and the streams it is made of.
    QTemporaryDir Minute;
};

void TestLongBatch::initTestCase()
{
    if (!fs::exists(MEDIA / "long.pmp") || !fs::exists(MEDIA / "aac2.pmp"))
        QSKIP("no test media");
    for (const char* tool : {"Quorvil", "lame", "neroAacEnc_SSE2", "MP4Box", "tovrane-verify"})
        if (!fs::exists(APP_DIR / tool))
            QSKIP("a tool of AppDir is missing");
    const testproc::Result made = testproc::run({"sh", MAKE_LONG_PMP, Minute.path().toStdString(), "60"},
                                                {.env = {{"PMP_MAKE", PMP_MAKE}, {"KEEP_STREAMS", "1"}}});
    QCOMPARE(made.exit_status, 0);
}

QList<QUrl> TestLongBatch::MinuteCopies(const QTemporaryDir& folder, const QStringList& names) const
{
    QList<QUrl> urls;
    for (const QString& name : names) {
        fs::copy_file(Minute.filePath("long.pmp").toStdString(), folder.filePath(name).toStdString());
        urls.append(QUrl::fromLocalFile(folder.filePath(name)));
    }
    return urls;
}

// Four one-minute MP3 files with four jobs: all four run at once, each MP4 holds the
// source's video frame for frame and all of its sound, and the bar ends full.
void TestLongBatch::fourAtOnce()
{
    const TJobsSetting jobs("4");
    QTemporaryDir work;
    const QList<QUrl> urls = MinuteCopies(work, FOUR);
    Tm_MainForm form(APP_DIR.string() + "/");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TBoxCatcher boxes;
    int mostLines = 0;
    int lastBar = 0;
    TBatchWatcher watcher;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) {
        mostLines = std::max(mostLines, RunningRows(dialog));
        lastBar = Part<QProgressBar>(dialog, "BatchProgressBar")->value();
    };

    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 120000);

    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("恭喜你，成功转换了 4 个文件\r每个 MP4 都已逐帧与源文件核对"));
    QCOMPARE(mostLines, 4);
    QCOMPARE(lastBar, Tm_WaitingDialog::BAR_STEPS);
    const std::string ffprobe = testproc::on_path("ffprobe");
    const std::string ffmpeg = testproc::on_path("ffmpeg");
    const std::vector<std::string> frames =
        testproc::decoded_frame_md5s(ffmpeg, Minute.filePath("long.264").toStdString(), "0:v:0");
    const double seconds =
        testproc::stream_number(ffprobe, Minute.filePath("long.mp3").toStdString(), "a:0", "duration");
    for (const QString& name : FOUR) {
        const std::string mp4 = work.filePath(QString(name).replace(".pmp", ".mp4")).toStdString();
        QStringList streams;
        for (testproc::ProbeEntries& stream : testproc::probe(ffprobe, mp4, "stream=codec_type,codec_name"))
            streams << QString::fromStdString(stream["codec_type"] + " " + stream["codec_name"]);
        QCOMPARE(streams, (QStringList{"video h264", "audio aac"}));
        QVERIFY2(testproc::decoded_frame_md5s(ffmpeg, mp4, "0:v:0") == frames, qPrintable(name));
        // Two MP3 frames either way: the encoder's priming and padding.
        QVERIFY2(std::abs(testproc::stream_number(ffprobe, mp4, "a:0", "duration") - seconds) <= 2 * 1152.0 / 44100,
                 qPrintable(name));
    }
}

// Cancel while four files are encoded at once: every tool ends, no work file is left
// and no MP4 made, and the MP4s of an earlier run stay as they were.
void TestLongBatch::cancelWhileFourRun()
{
    const TJobsSetting jobs("4");
    QTemporaryDir work;
    const QString folder = work.path();
    const QList<QUrl> urls = MinuteCopies(work, FOUR);
    const std::string earlier = "an MP4 of an earlier run";
    for (const char* name : {"one.mp4", "three.mp4"})
        QVERIFY(testfile::write_file(work.filePath(name).toStdString(), earlier));
    const QStringList before = FilesIn(folder);
    Tm_MainForm form(APP_DIR.string() + "/");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TBoxCatcher boxes;
    // Cancel once the window shows all four and encoders of several run.
    size_t encoders = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, &form, [&] {
        if (!m_WaitingDialog || RunningRows(*m_WaitingDialog) < 4)
            return;
        encoders = testproc::processes_with({.program = "neroAacEnc_SSE2", .cwd = folder.toStdString()}).size();
        if (encoders < 2)
            return;
        watch.stop();
        QTest::mouseClick(Part<QPushButton>(*m_WaitingDialog, "CancelButton"), Qt::LeftButton);
    });
    watch.start(5);

    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 120000);

    qInfo("Cancel while %zu encoders ran", encoders);
    QVERIFY(!watch.isActive());
    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("已取消：成功转换了 0 个文件，4 个文件未转换"));
    QVERIFY(testproc::processes_left_with({.cwd = folder.toStdString()}).empty());
    QCOMPARE(FilesIn(folder), before);
    for (const char* name : {"one.mp4", "three.mp4"})
        QCOMPARE(testfile::read_file(work.filePath(name).toStdString()).value_or(""), earlier);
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
    QRadioButton* item = Part<TRadioGroup>(form, "VideoRateRadio")->Item(rateItem);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    TBoxCatcher boxes;

    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 60000);

    QCOMPARE(boxes.Boxes[0].text, QStringLiteral("恭喜你，成功转换了 3 个文件\r每个 MP4 都已逐帧与源文件核对"));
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
        << FAILED + QStringLiteral("已转换 0 个文件，1 个文件失败，1 个文件已取消，2 个文件未转换\r不是 PMP 文件\r[%1/bad.pmp]");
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
            if (cleanAfter < 0 && testproc::processes_with({.cwd = folder.toStdString()}).empty() &&
                FilesIn(folder) == before)
                cleanAfter = clock.elapsed();
            return;
        }
        if (!m_WaitingDialog || testproc::processes_with({.program = "neroAacEnc_SSE2", .cwd = WorkFolderOf(one)}).empty())
            return;
        QTest::mouseClick(Part<QPushButton>(*m_WaitingDialog, "CancelButton"), Qt::LeftButton);
        clicked = true;
        disabled = !Part<QPushButton>(*m_WaitingDialog, "CancelButton")->isEnabled();
        clock.start();
        QTimer::singleShot(2000, &form, [&] {
            toolsLeft = testproc::processes_with({.cwd = folder.toStdString()});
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
                               toolSeen = WaitForTool(tool.toStdString(), WorkFolderOf(longer));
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
    QVERIFY(testproc::processes_with({.cwd = folder.toStdString()}).empty());
    QCOMPARE(FilesIn(folder), (QStringList{"first.mp4", "first.pmp", "long.pmp"}));
}

// The real tools, the multiplexer wrapped: after it has run for b.pmp, one byte
// of a video sample of its MP4 changes. Checked, b.pmp fails with the first
// difference and its earlier MP4 stays as it was, while the others convert;
// with TOVRANE_NO_VERIFY=1 nothing reads the MP4 back and all three count as converted.
void TestLongBatch::damagedMp4FailsItsFile_data()
{
    QTest::addColumn<bool>("checked");
    QTest::newRow("checked") << true;
    QTest::newRow("TOVRANE_NO_VERIFY=1") << false;
}

void TestLongBatch::damagedMp4FailsItsFile()
{
    QFETCH(bool, checked);
    QTemporaryDir app, work;
    const fs::path appDir = app.path().toStdString();
    for (const char* tool : {"Quorvil", "lame", "neroAacEnc_SSE2", "tovrane-verify"})
        fs::create_symlink(APP_DIR / tool, appDir / tool);
    const std::string damaged = app.filePath("damaged-sample").toStdString();
    const std::string wrapper = "#!/bin/sh\n"
                                "'" + (APP_DIR / "MP4Box").string() + "' \"$@\" || exit\n"
                                "case \"$PWD\" in */.b.pmp.tovrane-*)\n"
                                "  eval \"out=\\${$#}\"\n"
                                "  '" MP4_DAMAGE "' video-byte \"$out\" \"$out.damaged\" >'" + damaged + "' &&\n"
                                "    mv -f -- \"$out.damaged\" \"$out\" ;;\n"
                                "esac\n";
    QVERIFY(testfile::write_file((appDir / "MP4Box").string(), wrapper));
    fs::permissions(appDir / "MP4Box", fs::perms::owner_all);
    QList<QUrl> urls;
    for (const char* name : {"a.pmp", "b.pmp", "c.pmp"}) {
        fs::copy_file(MEDIA / "aac2.pmp", work.filePath(name).toStdString());
        urls.append(QUrl::fromLocalFile(work.filePath(name)));
    }
    const std::string earlier = "an MP4 of an earlier run";
    QVERIFY(testfile::write_file(work.filePath("b.mp4").toStdString(), earlier));
    const QByteArray noVerify = qgetenv("TOVRANE_NO_VERIFY");
    qputenv("TOVRANE_NO_VERIFY", checked ? "" : "1");
    Tm_MainForm form(appDir.string() + "/");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TBoxCatcher boxes;

    QVERIFY(Drop(form, urls));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.Boxes.size(), 1, 120000);
    qputenv("TOVRANE_NO_VERIFY", noVerify);

    std::string sample = testfile::read_file(damaged).value_or("");
    sample = sample.substr(0, sample.find('\n'));
    QVERIFY(!sample.empty());
    const std::string b = testfile::read_file(work.filePath("b.mp4").toStdString()).value_or("");
    if (checked) {
        QCOMPARE(boxes.Boxes[0].text,
                 FAILED + QStringLiteral("已转换 2 个文件，1 个文件失败\rMP4 与源文件不一致\r[") + work.filePath("b.pmp") +
                     QStringLiteral("] 第 %1 帧视频不同").arg(QString::fromStdString(sample)));
        QCOMPARE(b, earlier);
    } else {
        QCOMPARE(boxes.Boxes[0].text, QStringLiteral("恭喜你，成功转换了 3 个文件\rMP4 未与源文件核对"));
        QVERIFY(b != earlier);
    }
    const std::vector<std::string> frames =
        testproc::decoded_frame_md5s(testproc::on_path("ffmpeg"), (MEDIA / "v.264").string(), "0:v:0");
    for (const char* mp4 : {"a.mp4", "c.mp4"})
        QVERIFY2(testproc::decoded_frame_md5s(testproc::on_path("ffmpeg"), work.filePath(mp4).toStdString(), "0:v:0") ==
                     frames,
                 mp4);
    QCOMPARE(FilesIn(work.path()),
             (QStringList{"a.mp4", "a.pmp", "b.mp4", "b.pmp", "c.mp4", "c.pmp"}));
}

QTEST_MAIN(TestLongBatch)
#include "tst_long_batch.moc"
