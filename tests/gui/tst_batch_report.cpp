// The report of a batch in the window, on a 1024 x 768 screen and a private session bus:
// it sums up first, groups the failures by cause, can be resized, copies whole, shows the
// first MP4 in the file manager and tries again the files whose cause may have passed.

#include "BoxCatcher.h"
#include "DropEvent.h"
#include "MainForm.h"
#include "fake_input.h"
#include "fake_tools.h"
#include "whole_file.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

const QString HEADING = QStringLiteral("转换中发生错误...........................");
const char* const FILE_MANAGER = "org.freedesktop.FileManager1";

// A file manager on the session bus that records the items it is asked to show.
class TFakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList Shown;

    // Owns the name on a connection of its own; false when the bus refuses.
    bool Start()
    {
        Bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("file-manager")));
        return Bus->isConnected() &&
               Bus->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                                   QDBusConnection::ExportScriptableSlots) &&
               Bus->registerService(QLatin1String(FILE_MANAGER));
    }
    ~TFakeFileManager() override
    {
        if (Bus)
            QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& /*startupId*/) { Shown += uris; }

private:
    std::unique_ptr<QDBusConnection> Bus;
};

// Runs each of inspect on the boxes the window puts up in turn; each closes its box.
class TBoxes : public QObject {
public:
    explicit TBoxes(QList<std::function<void(QMessageBox&)>> inspect) : Inspect(std::move(inspect))
    {
        connect(&Timer, &QTimer::timeout, this, [this] { Next(); });
        Timer.start(20);
    }
    bool Done() const { return Inspect.isEmpty(); }

private:
    void Next()
    {
        QMessageBox* box = ShownBox();
        if (Busy || Inspect.isEmpty() || !box || !box->isVisible())
            return;
        Busy = true;
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // Qt sizes the box when it is shown; let a late resize come in first.
        QTest::qWait(50);
        Inspect.takeFirst()(*box);
        Busy = false;
    }

    QList<std::function<void(QMessageBox&)>> Inspect;
    QTimer Timer;
    bool Busy = false;
};

QStringList AreaLines(QMessageBox& box)
{
    QPlainTextEdit* area = EntriesArea(&box);
    return area ? area->toPlainText().split(QLatin1Char('\n')) : QStringList();
}

}  // namespace

class TestBatchReport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fortyFailedAndTwoGood();
    void retryTakesTheFilesWhoseCauseMayPass();

private:
    QTemporaryDir Work;
    std::string App;
};

void TestBatchReport::init()
{
    if (QGuiApplication::primaryScreen()->size() != QSize(1024, 768))
        QSKIP("needs the 1024 x 768 screen of gui.batch_report");
    App = Work.filePath(QStringLiteral("app")).toStdString();
    fake_tools::Install(App);
    qunsetenv("FAKE_MP4BOX");
}

// 40 files that are no PMP files, then 2 good ones.
void TestBatchReport::fortyFailedAndTwoGood()
{
    TFakeFileManager manager;
    QVERIFY2(manager.Start(), "no private session bus");
    QDir folder(Work.filePath(QStringLiteral("forty")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    QList<QUrl> urls;
    QStringList failed;
    for (int i = 1; i <= 42; ++i) {
        const QString path = folder.filePath(QStringLiteral("%1.pmp").arg(i, 2, 10, QLatin1Char('0')));
        testfile::write_file(path.toStdString(), i <= 40 ? std::string("no PMP file\n") : testfile::FakePmp());
        urls << QUrl::fromLocalFile(path);
        if (i <= 40)
            failed << QLatin1Char('[') + path + QLatin1Char(']');
    }
    Tm_MainForm form(App + "/");
    form.show();
    TBoxes boxes({[&](QMessageBox& box) {
        // The heading, the counts, one group for the cause, its files.
        QCOMPARE(box.text(), HEADING);
        const QStringList lines = AreaLines(box);
        QCOMPARE(lines, QStringList({QStringLiteral("已转换 2 个文件，40 个文件失败"), QStringLiteral("不是 PMP 文件")}) + failed);

        // Twenty lines in view, and more when the box grows.
        QPlainTextEdit* area = EntriesArea(&box);
        const int lineSpacing = QFontMetrics(area->font()).lineSpacing();
        QVERIFY2(area->viewport()->height() / lineSpacing >= 20,
                 qPrintable(QStringLiteral("%1 lines").arg(area->viewport()->height() / lineSpacing)));
        QVERIFY(box.screen()->availableGeometry().contains(box.frameGeometry()));
        const QSize before = box.size();
        const int areaBefore = area->height();
        box.resize(before + QSize(120, 80));
        QTRY_COMPARE(box.size(), before + QSize(120, 80));
        QTRY_COMPARE(area->height(), areaBefore + 80);
        box.resize(before - QSize(0, 100));
        QTRY_COMPARE(area->height(), areaBefore - 100);

        // Ctrl+C: the whole report.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), (QStringList(HEADING) + lines).join(QLatin1Char('\n')));

        // The first MP4 in the file manager; the box stays. Not PMP files pass on no retry.
        auto* open = box.findChild<QPushButton*>(QStringLiteral("OpenFolder"));
        QVERIFY(open);
        open->click();
        QTRY_COMPARE(manager.Shown, QStringList(QUrl::fromLocalFile(folder.filePath(QStringLiteral("41.mp4"))).toString()));
        QVERIFY(box.isVisible());
        QVERIFY(!box.findChild<QPushButton*>(QStringLiteral("RetryFailed")));
        box.button(QMessageBox::Ok)->click();
    }});
    QVERIFY(Drop(form, urls));
    QTRY_VERIFY_WITH_TIMEOUT(boxes.Done(), 60000);
}

// a and c fail in the multiplexer, b is no PMP file: the retry is a batch of a and c alone,
// which now convert.
void TestBatchReport::retryTakesTheFilesWhoseCauseMayPass()
{
    QDir folder(Work.filePath(QStringLiteral("retry")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    const QString a = folder.filePath(QStringLiteral("a.pmp")), b = folder.filePath(QStringLiteral("b.pmp")),
                  c = folder.filePath(QStringLiteral("c.pmp"));
    testfile::write_file(a.toStdString(), testfile::FakePmp());
    testfile::write_file(b.toStdString(), "no PMP file\n");
    testfile::write_file(c.toStdString(), testfile::FakePmp());
    qputenv("FAKE_MP4BOX", "fail");
    Tm_MainForm form(App + "/");
    form.show();
    TBoxes boxes({[&](QMessageBox& box) {
                      QCOMPARE(box.text(), HEADING + QStringLiteral("\r已转换 0 个文件，3 个文件失败\r合成MP4失败...\r[") + a +
                                               QStringLiteral("]\r[") + c + QStringLiteral("]\r不是 PMP 文件\r[") + b +
                                               QLatin1Char(']'));
                      auto* retry = box.findChild<QPushButton*>(QStringLiteral("RetryFailed"));
                      QVERIFY(retry);
                      // Nothing converted: nothing to show.
                      QVERIFY(!box.findChild<QPushButton*>(QStringLiteral("OpenFolder")));
                      qunsetenv("FAKE_MP4BOX");
                      retry->click();
                  },
                  [&](QMessageBox& box) {
                      QCOMPARE(box.text(), QStringLiteral("恭喜你，成功转换了 2 个文件\r每个 MP4 都已逐帧与源文件核对"));
                      box.button(QMessageBox::Ok)->click();
                  }});
    QVERIFY(Drop(form, {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)}));
    QTRY_VERIFY_WITH_TIMEOUT(boxes.Done(), 60000);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("a.mp4"))));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("c.mp4"))));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("b.mp4"))));
}

QTEST_MAIN(TestBatchReport)
#include "tst_batch_report.moc"
