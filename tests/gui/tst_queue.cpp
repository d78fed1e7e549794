// The queue of the progress window under a window manager (openbox, which
// with_window_manager.sh starts), converted with the fake tools three at a time: the
// Cancel button stays where it is while files end, every file in its row, a waiting
// file removed with Delete, a paused batch that resumes or is cancelled, and names that
// differ only in their middles told apart.

#include "BatchWatcher.h"
#include "BoxCatcher.h"
#include "DropEvent.h"
#include "JobsSetting.h"
#include "MainForm.h"
#include "Parts.h"
#include "fake_input.h"
#include "fake_tools.h"
#include "process_list.h"
#include "whole_file.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <algorithm>

namespace {

const QStringList SEVEN{"a.pmp", "b.pmp", "c.pmp", "d.pmp", "e.pmp", "f.pmp", "g.pmp"};

// What a row may say while its batch runs and once it has ended.
bool KnownState(const QString& state)
{
    static const QRegularExpression known(
        QStringLiteral("^(等待|已转换|已移除|已取消|未转换|((分离视频和音频数据|合成MP4) )?\\d+%)$"));
    return known.match(state).hasMatch();
}

}  // namespace

class TestQueue : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cancelStaysWhileFilesEndAndDeleteRemoves();
    void pauseStopsEveryTool_data();
    void pauseStopsEveryTool();
    void namesThatDifferInTheMiddle();

private:
    QList<QUrl> MakeInputs(const QStringList& names);
    QStringList SplitInputs() const;
    // The tools running now, with their children: they run in work folders in in/.
    std::vector<pid_t> Tools() const;
    // Work files, locks and MP4 parts left in in/.
    QStringList LeftOver() const;

    std::unique_ptr<QTemporaryDir> Work;
    std::unique_ptr<Tm_MainForm> Form;
    std::unique_ptr<TBoxCatcher> Boxes;
};

void TestQueue::init()
{
    Work = std::make_unique<QTemporaryDir>();
    QVERIFY(Work->isValid());
    QVERIFY(QDir(Work->path()).mkpath("app") && QDir(Work->path()).mkpath("in"));
    fake_tools::Install(Work->filePath("app").toStdString());
    qputenv("FAKE_LOG", QFile::encodeName(Work->filePath("calls.log")));
    Form = std::make_unique<Tm_MainForm>(QFile::encodeName(Work->filePath("app") + '/').toStdString());
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    Boxes = std::make_unique<TBoxCatcher>();
}

void TestQueue::cleanup()
{
    Boxes.reset();
    Form.reset();
    Work.reset();
    qunsetenv("FAKE_MP4BOX_SLEEP");
}

QList<QUrl> TestQueue::MakeInputs(const QStringList& names)
{
    QList<QUrl> urls;
    for (const QString& name : names) {
        const QString path = Work->filePath("in/" + name);
        testfile::write_file(QFile::encodeName(path).toStdString(), testfile::FakePmp());
        urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

QStringList TestQueue::SplitInputs() const
{
    QStringList names;
    for (const auto& call : fake_tools::ReadLog(Work->filePath("calls.log").toStdString()))
        if (call.at(0) == "Quorvil")
            names << QFileInfo(QFile::decodeName(QByteArray::fromStdString(call.at(1)))).fileName();
    return names;
}

std::vector<pid_t> TestQueue::Tools() const
{
    return testproc::processes_with({.cwd = QFile::encodeName(Work->filePath("in") + '/').toStdString()});
}

QStringList TestQueue::LeftOver() const
{
    return QDir(Work->filePath("in")).entryList({"*.lock", "*.tovrane-*", "*.part"}, QDir::AllEntries | QDir::Hidden);
}

// Seven files, three at a time: at every look while they run the list holds the seven in
// file order, each with a state it may have, and the Cancel button is at the same place
// on the screen. Delete on the last, waiting, file takes it out: it never begins.
void TestQueue::cancelStaysWhileFilesEndAndDeleteRemoves()
{
    const TJobsSetting jobs("3");
    qputenv("FAKE_MP4BOX_SLEEP", "1");
    QList<QPoint> places;
    QStringList faults;
    QSet<int> endedCounts;
    QString removedPath;
    bool removed = false;
    // The rows as the last snapshot left them.
    TBatchWatcher watcher;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        if (!m_WaitingDialog)
            return;
        const QList<TQueueRow> rows = QueueRows(*m_WaitingDialog);
        if (rows.isEmpty())
            return;
        removedPath = rows.value(6).Path;
        const QPoint place = Part<QPushButton>(*m_WaitingDialog, "CancelButton")->mapToGlobal(QPoint());
        if (!places.contains(place))
            places.append(place);
        int ended = 0;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].Name != SEVEN.value(i) || !KnownState(rows[i].State))
                faults << QStringLiteral("row %1: %2 %3").arg(i).arg(rows[i].Name, rows[i].State);
            ended += rows[i].State.startsWith(QStringLiteral("已")) ? 1 : 0;
        }
        endedCounts.insert(ended);
        if (!removed && rows.size() == 7 && rows[6].State == QStringLiteral("等待")) {
            removed = true;
            auto* queue = Part<QTreeView>(*m_WaitingDialog, "Queue");
            queue->setCurrentIndex(queue->model()->index(6, 0));
            QVERIFY(Part<QPushButton>(*m_WaitingDialog, "RemoveButton")->isEnabled());
            QTest::keyClick(queue, Qt::Key_Delete);
        }
    });
    sampler.start(20);

    QVERIFY(Drop(*Form, MakeInputs(SEVEN)));
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 60000);
    sampler.stop();

    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join('\n')));
    QVERIFY(removed);
    // Looked at while files ended, and at the same place all the while.
    QVERIFY2(endedCounts.size() >= 4, qPrintable(QString::number(endedCounts.size())));
    QString shown;
    for (const QPoint& place : places)
        shown += QStringLiteral("(%1, %2) ").arg(place.x()).arg(place.y());
    QVERIFY2(places.size() == 1, qPrintable(shown));
    QCOMPARE(watcher.QueueNames, SEVEN);
    QCOMPARE(watcher.QueueStates, QStringList(6, QStringLiteral("已转换")) << QStringLiteral("已移除"));
    QCOMPARE(removedPath, Work->filePath("in/g.pmp"));
    QStringList split = SplitInputs();
    split.sort();
    QCOMPARE(split, SEVEN.mid(0, 6));
    QVERIFY(!QFileInfo::exists(Work->filePath("in/g.mp4")));
    QVERIFY2(Boxes->Boxes.at(0).text.startsWith(QStringLiteral("恭喜你，成功转换了 6 个文件")),
             qPrintable(Boxes->Boxes.at(0).text));
}

void TestQueue::pauseStopsEveryTool_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("resumed") << false;
    QTest::newRow("cancelled while paused") << true;
}

// Paused once the time left is shown, with files in their multiplexers and one waiting:
// for two seconds every tool is stopped (state T), no file begins, and the bar and the
// time left stand still. Resumed, the batch ends as ever; cancelled, nothing is left.
void TestQueue::pauseStopsEveryTool()
{
    QFETCH(bool, cancel);
    const TJobsSetting jobs("3");
    qputenv("FAKE_MP4BOX_SLEEP", "3");
    const std::string mux = QFile::encodeName(Work->filePath("app/MP4Box")).toStdString();
    const auto muxes = [&] { return testproc::processes_with({.argument = mux}).size(); };
    const auto waiting = [] {
        const QList<TQueueRow> rows = QueueRows(*m_WaitingDialog);
        return std::count_if(rows.begin(), rows.end(), [](const TQueueRow& row) { return row.State == QStringLiteral("等待"); });
    };
    const auto barText = [] {
        const QProgressBar* bar = Part<QProgressBar>(*m_WaitingDialog, "BatchProgressBar");
        return bar->text();
    };
    const auto stopped = [&] {
        const std::vector<pid_t> tools = Tools();
        return !tools.empty() && std::all_of(tools.begin(), tools.end(), testproc::stopped_or_gone);
    };

    QVERIFY(Drop(*Form, MakeInputs(SEVEN)));
    QTRY_VERIFY_WITH_TIMEOUT(m_WaitingDialog && barText().contains(QStringLiteral("剩余")) && muxes() > 0 && waiting() > 0,
                             60000);
    QPushButton* pause = Part<QPushButton>(*m_WaitingDialog, "PauseButton");
    QCOMPARE(pause->text(), QStringLiteral("暂停"));
    QTest::mouseClick(pause, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(stopped(), 10000);
    QTRY_COMPARE(pause->text(), QStringLiteral("继续"));
    const auto notWaiting = 7 - waiting();
    const QString text = barText();
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(100);
        QVERIFY(stopped());
        QCOMPARE(7 - waiting(), notWaiting);
        QCOMPARE(barText(), text);
    }

    if (cancel) {
        QTest::mouseClick(Part<QPushButton>(*m_WaitingDialog, "CancelButton"), Qt::LeftButton);
    } else {
        QTest::mouseClick(pause, Qt::LeftButton);
        QTRY_COMPARE(pause->text(), QStringLiteral("暂停"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 60000);

    QVERIFY(testproc::processes_left_with({.cwd = QFile::encodeName(Work->filePath("in") + '/').toStdString()}).empty());
    QVERIFY2(LeftOver().isEmpty(), qPrintable(LeftOver().join(' ')));
    const QString report = Boxes->Boxes.at(0).text;
    if (cancel)
        QVERIFY2(report.startsWith(QStringLiteral("已取消：")), qPrintable(report));
    else
        QVERIFY2(report.startsWith(QStringLiteral("恭喜你，成功转换了 7 个文件")), qPrintable(report));
}

// Three long names alike but for their middles: the question about their MP4s and the
// queue show three different texts, each cut, each row with its whole path as its hint;
// the window is as wide as names want, within 480 px and half the screen.
void TestQueue::namesThatDifferInTheMiddle()
{
    qputenv("FAKE_MP4BOX_SLEEP", "0.3");
    const QString start = QStringLiteral("Holiday trip to the seaside with the whole family, summer of the hot year, ");
    const QString end = QStringLiteral(", filmed on the old camera and copied from the memory card again.pmp");
    QStringList names;
    for (const char* middle : {"part one", "part two", "part six"})
        names << start + QLatin1String(middle) + end;
    QVERIFY(names[0].size() > 130);
    for (const QString& name : names) {
        const QString mp4 = Work->filePath("in/" + name.chopped(4) + ".mp4");
        testfile::write_file(QFile::encodeName(mp4).toStdString(), "earlier\n");
    }
    TBatchWatcher watcher;
    int width = 0;
    watcher.OnCall = [&](Tm_WaitingDialog& dialog) { width = dialog.width(); };

    QVERIFY(Drop(*Form, MakeInputs(names)));
    QTRY_COMPARE_WITH_TIMEOUT(Boxes->Boxes.size(), 1, 60000);

    QCOMPARE(Boxes->Questions.size(), 1);
    const QStringList lines = Boxes->Questions.at(0).text.split('\n').mid(1);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(QSet<QString>(lines.begin(), lines.end()).size(), 3);
    for (const QString& line : lines)
        QVERIFY2(line.contains(QStringLiteral("…")) && line.endsWith(QStringLiteral(".mp4")), qPrintable(line));
    QCOMPARE(watcher.QueueNames.size(), 3);
    QCOMPARE(QSet<QString>(watcher.QueueNames.begin(), watcher.QueueNames.end()).size(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(watcher.QueueNames[i].contains(QStringLiteral("…")) && watcher.QueueNames[i].contains(QStringLiteral("part")),
                 qPrintable(watcher.QueueNames[i]));
    QVERIFY2(width >= 480 && width <= Form->screen()->availableGeometry().width() / 2, qPrintable(QString::number(width)));
}

QTEST_MAIN(TestQueue)
#include "tst_queue.moc"
