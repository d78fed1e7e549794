#include "MainForm.h"

#include "ConvThread.h"
#include "FileChooser.h"
#include "FormFont.h"
#include "ImageButton.h"
#include "RadioGroup.h"
#include "ReplaceQuestion.h"
#include "ReportBox.h"
#include "Texts.h"
#include "UrlPaths.h"
#include "WaitingDialog.h"
#include "Choices.h"
#include "FileList.h"
#include "FileTests.h"
#include "Paths.h"
#include "HeaderRate.h"
#include "Report.h"
#include "Terminate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <memory>
#include <utility>

Tm_MainForm* m_MainForm = nullptr;

namespace {

// The AAC bit rates, then the MP3 kept as it is.
QStringList BitrateItems(const QString& keepMp3)
{
    QStringList items;
    for (const tovrane::TBitrateItem& item : tovrane::BITRATE_ITEMS) items << QString::fromUtf8(item.Name);
    return items << keepMp3;
}

// The item after the bit rates.
constexpr int KEEP_MP3_INDEX = static_cast<int>(std::size(tovrane::BITRATE_ITEMS));

// The automatic rate first, then the fixed ones.
QStringList FrameRateItems(const QString& automatic)
{
    QStringList items{automatic};
    for (const char* item : tovrane::FRAME_RATE_ITEMS) items << QString::fromUtf8(item);
    return items;
}

// Waits for the worker while still running its synchronous calls on this thread:
// a plain wait() here would deadlock against a call it is making. An event loop
// would return at once after the application has been told to quit, so poll.
void WaitServingCalls(QThread& worker)
{
    while (!worker.wait(QDeadlineTimer(10)))
        QCoreApplication::processEvents();
}

}  // namespace

Tm_MainForm::Tm_MainForm(std::string appDir)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      AudioBitrateRadio(new TRadioGroup(tr("MP3-->AAC 压缩码率"), BitrateItems(tr("不转换（保留MP3）")), this)),
      Image1(new TImageButton(this)),
      VideoRateRadio(new TRadioGroup(tr("视频帧率"), FrameRateItems(tr("自动")), this)),
      AppDir(std::move(appDir)),
      ChooserFolder(QDir::homePath())
{
    setWindowTitle(QStringLiteral("Tovrane"));
    setFont(FormFont());
    setFixedSize(192, 407);

    Image1->setGeometry(16, 8, 160, 120);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QPixmap(QStringLiteral(":/Image1.jpg")));
    Image1->setToolTip(tr("把 PMP 文件或文件夹拖到这里，或点击选择文件"));
    Image1->setAccessibleName(tr("选择 PMP 文件"));
    Image1->setAccessibleDescription(Image1->toolTip());
    VideoRateRadio->setGeometry(16, 141, 160, 122);
    AudioBitrateRadio->setGeometry(16, 275, 160, 122);
    // Tab: the picture, then the bit rates, then the frame rates (the groups themselves take no focus).
    QWidget* previous = Image1;
    for (const TRadioGroup* group : {AudioBitrateRadio, VideoRateRadio})
        for (int i = 0; QRadioButton* item = group->Item(i); ++i) {
            setTabOrder(previous, item);
            previous = item;
        }

    connect(Image1, &TImageButton::Clicked, this, [this] { OpenChosen(ChoosePmpFiles); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this), &QShortcut::activated, this,
            [this] { OpenChosen(ChoosePmpFiles); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this), &QShortcut::activated, this,
            [this] { OpenChosen(ChooseFolder); });

    if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());

    FormCreate();
}

void Tm_MainForm::FormCreate()
{
    setAcceptDrops(true);
}

void Tm_MainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!BatchRunning && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Tm_MainForm::dropEvent(QDropEvent* event)
{
    if (BatchRunning || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    OpenFiles(UrlPaths(event->mimeData()->urls()));
}

void Tm_MainForm::OpenChosen(std::vector<std::string> (*choose)(QWidget* parent, const QString& folder))
{
    // The batch's windows are modal, but input still comes while it waits for its worker.
    if (BatchRunning || Asking)
        return;
    Asking = true;
    std::vector<std::string> paths = choose(this, ChooserFolder);
    Asking = false;
    if (!paths.empty())
        OpenFiles(std::move(paths));
}

void Tm_MainForm::OpenFiles(std::vector<std::string> files)
{
    Pending.insert(Pending.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    OpenAsked = true;
    QMetaObject::invokeMethod(this, &Tm_MainForm::OpenPending, Qt::QueuedConnection);
}

void Tm_MainForm::OpenPending()
{
    if (!OpenAsked || Asking || tovrane::Terminating())
        return;
    if (Worker && !Worker->Stopping()) {
        OpenAsked = false;
        JoinBatch(std::exchange(Pending, {}));
        return;
    }
    // A report, a stop or the start of a batch is in the way: the batch's end comes back here.
    if (BatchRunning)
        return;
    BatchRunning = true;
    OpenAsked = false;
    WMDropFiles(std::exchange(Pending, {}));
}

void Tm_MainForm::JoinBatch(std::vector<std::string> paths)
{
    const std::vector<std::string> known = Worker->Files();
    std::vector<std::string> files = tovrane::ExpandFileList(paths, known);
    if (files.empty())
        return;
    std::vector<std::string> taken = known;
    for (std::string& output : Worker->Outputs())
        taken.push_back(std::move(output));
    std::vector<std::string> outputs = tovrane::PlanOutputs(files, "", taken);
    std::vector<std::string> outputDirs;
    std::vector<bool> skip(files.size(), false);
    Asking = true;
    PlaceUnwritable(files, outputs, outputDirs, taken);
    // Over the progress window, which is modal; paths from a second start may come
    // while the user works elsewhere.
    QWidget* owner = m_WaitingDialog ? static_cast<QWidget*>(m_WaitingDialog) : this;
    const bool join = AskAboutExistingOutputs(outputs, skip, owner,
                                              QGuiApplication::applicationState() == Qt::ApplicationActive);
    Asking = false;
    // The batch may have ended or stopped while the questions were open: the paths start the next one.
    if (join && !(Worker && Worker->Join(std::move(files), std::move(outputs), std::move(outputDirs), std::move(skip)))) {
        Pending.insert(Pending.begin(), paths.begin(), paths.end());
        OpenAsked = true;
    }
    // What came while they were open.
    QMetaObject::invokeMethod(this, &Tm_MainForm::OpenPending, Qt::QueuedConnection);
}

int32_t Tm_MainForm::AudioBitrate() const
{
    // An index outside the items (none checked) gives the last one.
    const int index = AudioBitrateRadio->ItemIndex();
    constexpr int last = static_cast<int>(std::size(tovrane::BITRATE_ITEMS)) - 1;
    return tovrane::BITRATE_ITEMS[index >= 0 && index < last ? index : last].Value;
}

bool Tm_MainForm::KeepMp3() const
{
    // By index, so a translated caption changes nothing.
    return AudioBitrateRadio->ItemIndex() == KEEP_MP3_INDEX;
}

std::string Tm_MainForm::FrameRate() const
{
    // By index, so a translated caption changes nothing.
    const int index = VideoRateRadio->ItemIndex();
    if (index < 1 || index > static_cast<int>(std::size(tovrane::FRAME_RATE_ITEMS)))
        return tovrane::AUTO_FRAME_RATE;
    return tovrane::FRAME_RATE_ITEMS[index - 1];
}

void Tm_MainForm::PlaceUnwritable(const std::vector<std::string>& files, std::vector<std::string>& outputs,
                                  std::vector<std::string>& outputDirs, const std::vector<std::string>& taken)
{
    std::vector<size_t> unwritable;
    for (size_t i = 0; i < files.size(); ++i) {
        if (tovrane::FolderAccess(tovrane::FolderPart(files[i])) == tovrane::TFolderAccess::ReadOnly)
            unwritable.push_back(i);
    }
    if (unwritable.empty())
        return;
    // Asked once a batch: files that join go where the others went.
    std::string folder = ChosenOutputDir;
    while (folder.empty()) {
        const std::vector<std::string> chosen = ChooseOutputFolder(this, QDir::homePath());
        // Without a folder those files fail in the batch, naming their own.
        if (chosen.empty())
            return;
        // A folder that cannot be written either is refused: the chooser opens again.
        if (tovrane::FolderAccess(chosen.front()) == tovrane::TFolderAccess::Writable)
            folder = chosen.front();
    }
    ChosenOutputDir = folder;
    std::vector<std::string> moved;
    for (size_t i : unwritable)
        moved.push_back(files[i]);
    // Not the names the others of the batch have, nor those planned beside their inputs.
    std::vector<std::string> planned = taken;
    planned.insert(planned.end(), outputs.begin(), outputs.end());
    const std::vector<std::string> movedOutputs = tovrane::PlanOutputs(moved, folder, planned);
    outputDirs.assign(files.size(), std::string());
    for (size_t k = 0; k < unwritable.size(); ++k) {
        outputDirs[unwritable[k]] = folder;
        outputs[unwritable[k]] = movedOutputs[k];
    }
}

bool Tm_MainForm::AskAboutExistingOutputs(const std::vector<std::string>& outputs, std::vector<bool>& skip,
                                          QWidget* owner, bool takeFocus)
{
    // Looked at once: the answer applies to what was asked about.
    std::vector<bool> there(outputs.size(), false);
    QStringList names;
    for (size_t i = 0; i < outputs.size(); ++i) {
        there[i] = tovrane::FileReady(outputs[i]);
        if (there[i])
            names << ShownText(tovrane::FileNamePart(outputs[i]));
    }
    if (names.isEmpty())
        return true;
    switch (AskReplace(owner, names, takeFocus)) {
        case TReplaceAnswer::Cancel:
            return false;
        case TReplaceAnswer::Replace:
            return true;
        case TReplaceAnswer::Skip:
            break;
    }
    skip = there;
    return true;
}

int Tm_MainForm::Jobs()
{
    // TOVRANE_JOBS, when it is a number from 1 to 64; otherwise one a CPU.
    bool isNumber = false;
    const int jobs = qEnvironmentVariableIntValue("TOVRANE_JOBS", &isNumber);
    return isNumber && jobs >= 1 && jobs <= tovrane::MOST_JOBS ? jobs : tovrane::DefaultJobs();
}

void Tm_MainForm::WMDropFiles(std::vector<std::string> FileList)
{
    // Folders stand for the PMP files below them; the worker gets the files.
    FileList = tovrane::ExpandFileList(FileList);
    if (!FileList.empty())
        ChooserFolder = QFileInfo(ShownText(FileList.front())).absolutePath();
    std::vector<std::string> outputs = tovrane::PlanOutputs(FileList);
    std::vector<std::string> outputDirs;
    Asking = true;
    PlaceUnwritable(FileList, outputs, outputDirs);
    std::vector<bool> skip(FileList.size(), false);
    const bool start = AskAboutExistingOutputs(outputs, skip, this);
    Asking = false;
    if (!start) {
        EndBatch();
        return;
    }
    m_WaitingDialog = new Tm_WaitingDialog(this);
    std::unique_ptr<TConvThread> worker;
    try {
        worker = std::make_unique<TConvThread>(FileList,
                                               tovrane::TBatchSettings{
                                                   .FrameRate = FrameRate(),
                                                   .AudioBitrate = AudioBitrate(),
                                                   .KeepMp3 = KeepMp3(),
                                                   .Jobs = Jobs(),
                                                   .AppDir = AppDir,
                                                   .OutputDirs = std::move(outputDirs),
                                                   // TOVRANE_NO_VERIFY=1: the MP4s are not checked.
                                                   .Verify = qgetenv("TOVRANE_NO_VERIFY") != "1"},
                                               std::move(outputs), std::move(skip));
    } catch (const std::exception& error) {
        // Without a worker nobody would close the progress window: it is never shown.
        delete m_WaitingDialog;
        ShowReport(TReportKind::Error, ShownText(error.what()));
        EndBatch();
        return;
    }
    connect(m_WaitingDialog, &Tm_WaitingDialog::CancelRequested, worker.get(), [worker = worker.get()] {
        worker->Cancel();
    });
    connect(m_WaitingDialog, &Tm_WaitingDialog::ProgressChanged, this,
            [this](double fraction) { Launcher.Progress(fraction); });
    connect(m_WaitingDialog, &Tm_WaitingDialog::PathsDropped, this, &Tm_MainForm::OpenFiles);
    // Ends when the worker closes the window, or at once when the application terminates.
    Worker = worker.get();
    // Paths that came while the questions were open join it.
    QMetaObject::invokeMethod(this, &Tm_MainForm::OpenPending, Qt::QueuedConnection);
    m_WaitingDialog->exec();
    Worker = nullptr;

    // The worker may still have calls to make (its close after a user close, or the rest of
    // a batch that stops because the application terminates): the window goes only after it.
    WaitServingCalls(*worker);
    const bool active = m_WaitingDialog && m_WaitingDialog->ActiveWhenClosed();
    delete m_WaitingDialog;
    Launcher.Finish();

    if (!tovrane::Terminating()) {
        // A user who works elsewhere gets word, and keeps the focus: the window stays
        // where it is, and the report comes up without taking the keyboard.
        if (!active) {
            const tovrane::TNotice notice = tovrane::NoticeText(worker->Outcome());
            NotifyBatchEnd(ShownText(notice.Summary), ShownText(notice.Body), notice.Failed);
        } else {
            raise();
            activateWindow();
        }
        const tovrane::TReport report = tovrane::ReportText(worker->Outcome());
        ShowReport(report.IsError ? TReportKind::Error : TReportKind::Information, ShownText(report.Text),
                   active ? TReportFocus::Take : TReportFocus::Leave);
    }
    worker.reset();
    FileList.clear();
    EndBatch();
}

void Tm_MainForm::EndBatch()
{
    BatchRunning = false;
    ChosenOutputDir.clear();
    // Paths that came during the batch, its questions or its report.
    QMetaObject::invokeMethod(this, &Tm_MainForm::OpenPending, Qt::QueuedConnection);
}
