// No stolen keystrokes: a batch that ends while another X client (xmessage) has the
// focus leaves that client active, and a key sent to it goes to it, not to the report.
// While Tovrane is active the report takes the focus as ever. Needs a window manager:
// the suite starts openbox on its X server; xmessage and xprop come with x11-utils,
// xdotool sends the keys.

#include "BoxCatcher.h"
#include "MainForm.h"
#include "QuietDialog.h"
#include "WaitingDialog.h"
#include "fake_tools.h"
#include "whole_file.h"

#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The output of a short command; empty when it fails.
QString Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The X window that has the focus, as the window manager says (_NET_ACTIVE_WINDOW).
QString ActiveWindow()
{
    return Output(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
}

// A PMP header of version 1 with H.264 video and one AAC stream, and no packets: it passes
// the checks before any tool runs; the fake tools do the rest.
std::string PmpHeader()
{
    std::string header(56, '\0');
    const auto word = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            header[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    header.replace(0, 4, "pmpm");
    word(4, 1);       // version
    word(8, 1);       // H.264
    word(32, 1);      // AAC
    word(36, 1);      // one audio stream
    word(48, 44100);  // audio rate
    return header;
}

// The fake tools in appDir, with a Quorvil that waits until release exists.
void InstallHeldTools(const fs::path& appDir, const fs::path& release)
{
    fake_tools::Install(appDir);
    fs::rename(appDir / "Quorvil", appDir / "Quorvil-fake");
    QVERIFY(testfile::write_file(appDir / "Quorvil",
                                 "#!/bin/sh\nwhile [ ! -e '" + release.string() + "' ]; do sleep 0.05; done\n"
                                 "exec \"${0%/*}/Quorvil-fake\" \"$@\"\n"));
    fs::permissions(appDir / "Quorvil", fs::perms::owner_all);
}

// Makes window the active one. The window manager may refuse a program's own request
// (focus stealing prevention): the request then goes as a pager's, as xdotool makes it.
bool Activate(QWidget& window)
{
    window.activateWindow();
    if (QTest::qWaitForWindowActive(&window, 1000))
        return true;
    Output(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                       QString::number(window.winId())});
    return QTest::qWaitForWindowActive(&window);
}

}  // namespace

class TestReportFocus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void reportLeavesTheFocusElsewhere_data();
    void reportLeavesTheFocusElsewhere();
    void reportTakesTheFocusWhileActive();
    void quietDialogReturnsItsResult();

private:
    QProcess WindowManager;
};

void TestReportFocus::initTestCase()
{
    for (const char* program : {"openbox", "xmessage", "xdotool", "xprop"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing (scripts/install-deps.sh installs it)").arg(program)));
    WindowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY(WindowManager.waitForStarted());
    // The window manager is up once it has named itself on the root window.
    QTRY_VERIFY_WITH_TIMEOUT(Output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                 .contains(QStringLiteral("window id")),
                             10000);
}

void TestReportFocus::cleanupTestCase()
{
    WindowManager.terminate();
    WindowManager.waitForFinished(3000);
}

void TestReportFocus::reportLeavesTheFocusElsewhere_data()
{
    QTest::addColumn<bool>("joined");  // the box: the question for files that join, or else the report
    QTest::newRow("the report") << false;
    QTest::newRow("the question for files that join") << true;
}

// The box that comes up while another program is active: the report of the batch, or
// the question about an MP4 of files that join it (as from a second start).
void TestReportFocus::reportLeavesTheFocusElsewhere()
{
    QFETCH(bool, joined);
    QTemporaryDir work;
    const fs::path appDir = QFile::encodeName(work.filePath("app")).toStdString();
    const fs::path release = QFile::encodeName(work.filePath("release")).toStdString();
    InstallHeldTools(appDir, release);
    const std::string file = QFile::encodeName(work.filePath("clip.pmp")).toStdString();
    QVERIFY(testfile::write_file(file, PmpHeader()));
    // A file to join, whose MP4 is there already.
    const std::string joinedFile = QFile::encodeName(work.filePath("joined.pmp")).toStdString();
    const std::string joinedMp4 = QFile::encodeName(work.filePath("joined.mp4")).toStdString();
    QVERIFY(testfile::write_file(joinedFile, PmpHeader()));
    QVERIFY(testfile::write_file(joinedMp4, "earlier MP4\n"));

    Tm_MainForm form(appDir.string() + "/");
    form.show();
    QVERIFY(Activate(form));

    // The other program: Return presses its default button, which ends it with status 7.
    QProcess other;
    QString otherWindow;
    enum class TStage { Converting, OtherActive, Released, Reported, KeySent, Ending, Done } stage = TStage::Converting;
    QString boxText;
    // What the box and the X server said when the report was up, and after the key.
    bool boxActive = true, boxModal = true, otherStillActive = false, boxStillShown = false;
    QString activeAtReport;
    int otherExit = -1;
    QElapsedTimer settle;

    // The batch's windows run their own loops: the steps go by a timer.
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        switch (stage) {
            case TStage::Converting:
                if (!m_WaitingDialog || !m_WaitingDialog->isVisible())
                    return;
                other.start(QStringLiteral("xmessage"),
                            {QStringLiteral("-name"), QStringLiteral("tovrane-other"), QStringLiteral("-buttons"),
                             QStringLiteral("okay:7"), QStringLiteral("-default"), QStringLiteral("okay"),
                             QStringLiteral("Another program")});
                stage = TStage::OtherActive;
                return;
            case TStage::OtherActive:
                if (otherWindow.isEmpty()) {
                    otherWindow = Output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                     QStringLiteral("--classname"), QStringLiteral("tovrane-other")})
                                      .section(QLatin1Char('\n'), 0, 0);
                    if (otherWindow.isEmpty())
                        return;
                    Output(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherWindow});
                }
                // The batch goes on once the other program has the focus and Tovrane knows it.
                if (ActiveWindow() != otherWindow || QGuiApplication::applicationState() == Qt::ApplicationActive)
                    return;
                if (joined)
                    form.OpenFiles({joinedFile});
                else
                    testfile::write_file(release, "");
                stage = TStage::Released;
                return;
            case TStage::Released: {
                QMessageBox* box = ShownBox();
                if (!box)
                    return;
                settle.start();
                stage = TStage::Reported;
                return;
            }
            case TStage::Reported: {
                // The window manager has had time to give the box the focus, if it were to.
                if (settle.elapsed() < 500)
                    return;
                QMessageBox* box = ShownBox();
                boxActive = box && box->isActiveWindow();
                boxModal = box && box->isModal();
                boxText = box ? box->text() : QString();
                activeAtReport = ActiveWindow();
                Output(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
                settle.start();
                stage = TStage::KeySent;
                return;
            }
            case TStage::KeySent: {
                // The other program ends when the key went to it; the report closes when it
                // went there instead. Neither within 5 seconds: the key went nowhere.
                const bool otherEnded = other.state() == QProcess::NotRunning || other.waitForFinished(100);
                if (!otherEnded && ShownBox() && settle.elapsed() < 5000)
                    return;
                otherExit = otherEnded && other.exitStatus() == QProcess::NormalExit ? other.exitCode() : -1;
                QTest::qWait(300);
                QMessageBox* box = ShownBox();
                boxStillShown = box && box->isVisible();
                otherStillActive = activeAtReport == otherWindow;
                if (!joined) {
                    if (box)
                        box->button(QMessageBox::Ok)->click();
                    stage = TStage::Done;
                    return;
                }
                // The question cancelled: nothing joins; the batch then ends with its report.
                if (box)
                    box->escapeButton()->click();
                testfile::write_file(release, "");
                stage = TStage::Ending;
                return;
            }
            case TStage::Ending:
                if (QMessageBox* box = ShownBox(); box && box->button(QMessageBox::Ok)) {
                    boxText += QLatin1Char('|') + box->text();
                    box->button(QMessageBox::Ok)->click();
                    stage = TStage::Done;
                }
                return;
            case TStage::Done:
                return;
        }
    });
    timer.start(50);
    form.OpenFiles({file});
    QTRY_VERIFY_WITH_TIMEOUT(stage == TStage::Done, 30000);
    timer.stop();
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished();
    }

    QVERIFY2(!boxActive, "the box took the focus");
    QVERIFY(!boxModal);
    QVERIFY2(otherStillActive, qPrintable(QStringLiteral("active: %1, xmessage: %2").arg(activeAtReport, otherWindow)));
    QCOMPARE(otherExit, 7);
    QVERIFY2(boxStillShown, "the key closed the box");
    if (joined) {
        QCOMPARE(boxText, QStringLiteral("1 个文件的 MP4 已存在：\njoined.mp4|恭喜你，成功转换了 1 个文件\r每个 MP4 都已逐帧与源文件核对"));
        QCOMPARE(testfile::read_file(joinedMp4).value_or(""), std::string("earlier MP4\n"));
    }
    // The batch is over once the report is closed.
    QTRY_VERIFY(!ShownBox());
}

void TestReportFocus::reportTakesTheFocusWhileActive()
{
    QTemporaryDir work;
    const fs::path appDir = QFile::encodeName(work.filePath("app")).toStdString();
    fake_tools::Install(appDir);
    const std::string file = QFile::encodeName(work.filePath("clip.pmp")).toStdString();
    QVERIFY(testfile::write_file(file, PmpHeader()));

    Tm_MainForm form(appDir.string() + "/");
    form.show();
    QVERIFY(Activate(form));

    bool seen = false, boxActive = false, boxModal = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        QMessageBox* box = ShownBox();
        if (seen || !box)
            return;
        seen = true;
        boxModal = box->isModal();
        boxActive = QTest::qWaitForWindowActive(box);
        box->button(QMessageBox::Ok)->click();
    });
    timer.start(50);
    form.OpenFiles({file});
    QTRY_VERIFY_WITH_TIMEOUT(seen, 30000);
    QVERIFY(boxModal);
    QVERIFY2(boxActive, "the report box did not take the focus");
}

// The result comes back as from exec(): here the button clicked.
void TestReportFocus::quietDialogReturnsItsResult()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tovrane"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    QTimer::singleShot(200, &box, [&] { box.button(QMessageBox::No)->click(); });
    QCOMPARE(ExecWithoutFocus(box), int(QMessageBox::No));
    QCOMPARE(box.clickedButton(), box.button(QMessageBox::No));
    QVERIFY(!box.isVisible());
}

QTEST_MAIN(TestReportFocus)
#include "tst_report_focus.moc"
