#include "MainForm.h"

#include "ConvThread.h"
#include "FileChooser.h"
#include "FolderQuestion.h"
#include "HandOver.h"
#include "FormFont.h"
#include "ImageButton.h"
#include "RadioGroup.h"
#include "ReplaceQuestion.h"
#include "ReportBox.h"
#include "Texts.h"
#include "UrlPaths.h"
#include "WaitingDialog.h"
#include "Choices.h"
#include "files/FileList.h"
#include "files/FileTests.h"
#include "files/Paths.h"
#include "job/HeaderRate.h"
#include "texts/Report.h"
#include "tools/Terminate.h"

#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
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

// The names the items are kept by (tovrane-cli's names of them where it has them); not translated.
const QStringList BITRATE_NAMES = BitrateItems(QStringLiteral("mp3"));

// The item after the bit rates.
constexpr int KEEP_MP3_INDEX = static_cast<int>(std::size(tovrane::BITRATE_ITEMS));

// The automatic rate first, then the fixed ones.
QStringList FrameRateItems(const QString& automatic)
{
    QStringList items{automatic};
    for (const char* item : tovrane::FRAME_RATE_ITEMS) items << QString::fromUtf8(item);
    return items;
}

const QStringList FRAME_RATE_NAMES = FrameRateItems(QStringLiteral("auto"));

// Where the choices are kept.
constexpr char FRAME_RATE_KEY[] = "FrameRate";
constexpr char BITRATE_KEY[] = "AudioBitrate";
constexpr char CHOOSER_FOLDER_KEY[] = "ChooserFolder";
constexpr char OUTPUT_FOLDER_KEY[] = "OutputFolder";

// The folder kept under key, or else the home folder.
QString KeptFolder(const TStoredChoices& stored, const char* key)
{
    const QString folder = stored.Folder(key);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// Whether to cancel the running batch and quit; No is the default, and Escape's answer.
bool AskQuit(QWidget* owner)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tovrane"),
                    QCoreApplication::translate("Tm_MainForm", "取消转换并退出？"), QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setFont(FormFont());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

Tm_MainForm::Tm_MainForm(std::string appDir)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      AudioBitrateRadio(new TRadioGroup(tr("MP3-->AAC 压缩码率"), BitrateItems(tr("不转换（保留MP3）")), this)),
      Image1(new TImageButton(this)),
      VideoRateRadio(new TRadioGroup(tr("视频帧率"), FrameRateItems(tr("自动")), this)),
      AppDir(std::move(appDir)),
      ChooserFolder(KeptFolder(Stored, CHOOSER_FOLDER_KEY)),
      OutputFolder(KeptFolder(Stored, OUTPUT_FOLDER_KEY))
{
    setWindowTitle(QStringLiteral("Tovrane"));
    setFont(FormFont());
    AudioBitrateRadio->setObjectName(QStringLiteral("AudioBitrateRadio"));
    Image1->setObjectName(QStringLiteral("Image1"));
    VideoRateRadio->setObjectName(QStringLiteral("VideoRateRadio"));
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
    KeepChoice(VideoRateRadio, FRAME_RATE_KEY, FRAME_RATE_NAMES);
    KeepChoice(AudioBitrateRadio, BITRATE_KEY, BITRATE_NAMES);

    connect(Image1, &TImageButton::Clicked, this, [this] { OpenChosen(ChoosePmpFiles); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this), &QShortcut::activated, this,
            [this] { OpenChosen(ChoosePmpFiles); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this), &QShortcut::activated, this,
            [this] { OpenChosen(ChooseFolder); });

    if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());

    FormCreate();
}

Tm_MainForm::~Tm_MainForm()
{
    // The worker never waits for this thread: a plain wait is safe.
    Worker.reset();
}

void Tm_MainForm::FormCreate()
{
    setAcceptDrops(true);
}

void Tm_MainForm::KeepChoice(TRadioGroup* group, const char* key, const QStringList& names)
{
    if (QRadioButton* kept = group->Item(names.indexOf(Stored.Text(key))))
        kept->setChecked(true);
    for (int i = 0; QRadioButton* item = group->Item(i); ++i)
        connect(item, &QRadioButton::toggled, this, [this, key, name = names.value(i)](bool checked) {
            if (checked)
                Stored.SetText(key, name);
        });
}

void Tm_MainForm::ShowAgain()
{
    // Not while it quits.
    if (QuitWhenStopped)
        return;
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void Tm_MainForm::closeEvent(QCloseEvent* event)
{
    // A session that ends closes everything.
    if (!Progress || QuitWhenStopped || tovrane::Terminating()) {
        QWidget::closeEvent(event);
        return;
    }
    if (!AskQuit(this)) {
        event->ignore();
        return;
    }
    // The batch has ended while the question was up: the window closes as without one.
    if (!Progress) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    QuitWhenStopped = true;
    CancelBatch();
    hide();
}

// What is dropped during a batch joins it, as a drop onto the progress window does.
void Tm_MainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Tm_MainForm::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    OpenFiles(UrlPaths(event->mimeData()->urls()));
}

void Tm_MainForm::OpenChosen(std::vector<std::string> (*choose)(QWidget* parent, const QString& folder))
{
    // One chooser at a time; during a batch what is chosen joins it.
    if (Choosing)
        return;
    Choosing = true;
    std::vector<std::string> paths = choose(this, ChooserFolder);
    Choosing = false;
    // They come once the report of a batch that ended meanwhile is up: they start the next.
    if (!paths.empty())
        OpenFiles(std::move(paths));
    if (std::exchange(ReportWaits, false))
        Report();
}

void Tm_MainForm::OpenFiles(std::vector<std::string> files)
{
    // After the drop or the call that brought them has returned.
    QMetaObject::invokeMethod(
        this, [this, files = std::move(files)]() mutable { WMDropFiles(std::move(files)); }, Qt::QueuedConnection);
}

void Tm_MainForm::WMDropFiles(std::vector<std::string> FileList)
{
    Follow(Intake.PathsCame(std::move(FileList)));
}

void Tm_MainForm::Follow(const std::vector<TIntake::TAsk>& asks)
{
    for (const TIntake::TAsk ask : asks) {
        // A session that ends starts nothing more; the worker stops by itself.
        if (tovrane::Terminating())
            return;
        Perform(ask);
    }
}

void Tm_MainForm::Perform(TIntake::TAsk ask)
{
    switch (ask) {
    case TIntake::TAsk::FolderQuestion:
        AskFolder();
        break;
    case TIntake::TAsk::ReplaceQuestion:
        AskReplace();
        break;
    case TIntake::TAsk::StartBatch:
        StartBatch();
        break;
    case TIntake::TAsk::JoinBatch:
        if (Worker)
            Worker->Join(std::move(Planned), Skips);
        break;
    case TIntake::TAsk::DropPlan:
        Planned = {};
        // A batch that never started goes with its plan.
        if (!Progress)
            Worker.reset();
        break;
    case TIntake::TAsk::CloseBatch:
        if (Worker)
            Worker->Close();
        break;
    case TIntake::TAsk::Report:
        // Not over a chooser of the main window: once it has closed.
        if (Choosing)
            ReportWaits = true;
        else
            Report();
        break;
    }
}

void Tm_MainForm::AskFolder()
{
    const bool joining = Intake.Joining();
    if (!joining) {
        // The settings of this moment; nothing of an earlier batch.
        ChosenOutputDir.clear();
        StartError.clear();
        Worker = std::make_unique<TConvThread>(tovrane::TBatchSettings{.FrameRate = FrameRate(),
                                                                       .AudioBitrate = AudioBitrate(),
                                                                       .KeepMp3 = KeepMp3(),
                                                                       .Jobs = Jobs(),
                                                                       .AppDir = AppDir,
                                                                       // TOVRANE_NO_VERIFY=1: the MP4s are not checked.
                                                                       .Verify = qgetenv("TOVRANE_NO_VERIFY") != "1"});
    }
    // Folders stand for the PMP files below them.
    const std::vector<std::string> files = tovrane::ExpandFileList(Intake.Taken());
    if (!joining && !files.empty()) {
        ChooserFolder = QFileInfo(ShownText(files.front())).absolutePath();
        Stored.SetFolder(CHOOSER_FOLDER_KEY, ChooserFolder);
    }
    Entries.clear();
    std::vector<bool> unwritable;
    for (const std::string& file : files) {
        Entries.push_back({file});
        unwritable.push_back(tovrane::FolderAccess(tovrane::FolderPart(file)) == tovrane::TFolderAccess::ReadOnly);
    }
    // Asked once a batch: files that join go where the others went. Without a folder
    // those files fail in the batch, naming their own.
    if (ChosenOutputDir.empty() && std::find(unwritable.begin(), unwritable.end(), true) != unwritable.end())
        ChosenOutputDir = ChooseOutputDir(unwritable);
    if (!ChosenOutputDir.empty())
        for (size_t i = 0; i < Entries.size(); ++i)
            if (unwritable[i])
                Entries[i].OutputDir = ChosenOutputDir;
    Follow(Intake.Answered(true));
}

std::string Tm_MainForm::ChooseOutputDir(const std::vector<bool>& unwritable)
{
    QStringList names, folders;
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (!unwritable[i])
            continue;
        names << ShownText(tovrane::FileNamePart(Entries[i].Path));
        const QString folder = ShownText(tovrane::FolderPart(Entries[i].Path));
        if (!folders.contains(folder))
            folders << folder;
    }
    QWidget* owner = QuestionOwner();
    const bool takeFocus = QuestionTakesFocus();
    if (!AskForFolder(owner, names, folders, takeFocus))
        return {};
    QString start = OutputFolder;
    for (;;) {
        const std::vector<std::string> chosen = ChooseOutputFolder(owner, start);
        if (chosen.empty())
            return {};
        if (tovrane::FolderAccess(chosen.front()) == tovrane::TFolderAccess::Writable) {
            OutputFolder = ShownText(chosen.front());
            Stored.SetFolder(OUTPUT_FOLDER_KEY, OutputFolder);
            return chosen.front();
        }
        start = ShownText(chosen.front());
        TellFolderUnwritable(owner, start, takeFocus);
    }
}

QWidget* Tm_MainForm::QuestionOwner()
{
    // Files that join are asked about over the progress window.
    return Intake.Joining() && Progress ? static_cast<QWidget*>(Progress) : this;
}

bool Tm_MainForm::QuestionTakesFocus() const
{
    // Paths from a second start may come while the user works elsewhere.
    return !(Intake.Joining() && Progress) || QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void Tm_MainForm::AskReplace()
{
    Planned = Worker ? Worker->Plan(Entries) : tovrane::TBatchPlan();
    const std::vector<tovrane::TBatchFile>& files = Planned.Files();
    // Looked at once: the answer applies to what was asked about.
    Skips.assign(files.size(), false);
    QStringList names;
    for (size_t i = 0; i < files.size(); ++i) {
        Skips[i] = tovrane::FileReady(files[i].Output);
        if (Skips[i])
            names << ShownText(tovrane::FileNamePart(files[i].Output));
    }
    bool go = true;
    if (!names.isEmpty()) {
        const TReplaceAnswer answer = ::AskReplace(QuestionOwner(), names, QuestionTakesFocus());
        go = answer != TReplaceAnswer::Cancel;
        if (answer == TReplaceAnswer::Replace)
            Skips.assign(files.size(), false);
    }
    Follow(Intake.Answered(go));
}

void Tm_MainForm::StartBatch()
{
    Worker->Join(std::move(Planned), Skips);
    try {
        Worker->Start();
    } catch (const std::exception& error) {
        // Without a worker nobody would end the progress window: it is never shown.
        StartError = error.what();
        Worker.reset();
        Follow(Intake.BatchEnded());
        return;
    }
    m_WaitingDialog = Progress = new Tm_WaitingDialog(this);
    connect(Progress, &Tm_WaitingDialog::CancelRequested, this, &Tm_MainForm::CancelBatch);
    connect(Progress, &Tm_WaitingDialog::RemoveRequested, this, [this](const std::vector<tovrane::TFileId>& files) {
        for (tovrane::TFileId file : files)
            Worker->Remove(file);
    });
    connect(Progress, &Tm_WaitingDialog::PauseRequested, this, [this](bool pause) { Worker->Pause(pause); });
    connect(Progress, &Tm_WaitingDialog::ProgressChanged, this, [this](double fraction) { Launcher.Progress(fraction); });
    connect(Progress, &Tm_WaitingDialog::PathsDropped, this, &Tm_MainForm::OpenFiles);
    connect(Worker.get(), &TConvThread::BatchChanged, this, &Tm_MainForm::BatchChanged);
    // After the last snapshot (both are posted by the worker, in order); handed on, as the
    // report frees the worker.
    connect(Worker.get(), &TConvThread::BatchEnded, this, [this] {
        QMetaObject::invokeMethod(this, [this] { Follow(Intake.BatchEnded()); }, Qt::QueuedConnection);
    });
    // Its look and size before it comes: a batch of several files shows as a queue from the start.
    Progress->Draw(Worker->Snapshot());
    // Not modal: the main window takes files for the batch meanwhile.
    Progress->show();
    EnableChoices(false);
    // No file begins before the window is on screen.
    Worker->Begin();
}

void Tm_MainForm::CancelBatch()
{
    if (Worker)
        Worker->Cancel();
    Follow(Intake.StopAsked());
}

void Tm_MainForm::EnableChoices(bool enabled)
{
    for (TRadioGroup* group : {AudioBitrateRadio, VideoRateRadio})
        group->setEnabled(enabled);
}

void Tm_MainForm::BatchChanged(const tovrane::TBatchSnapshot& snapshot)
{
    if (Progress)
        Progress->Draw(snapshot);
    // Files may have joined since this was taken: the batch as it stands decides.
    if (snapshot.AllEnded && Worker && Worker->AllEnded())
        Follow(Intake.FilesEnded());
}

void Tm_MainForm::Report()
{
    bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (Progress) {
        // Unless a session that ends has closed it already.
        if (Progress->isVisible())
            Progress->Finish();
        active = Progress->ActiveWhenClosed();
    }
    delete std::exchange(Progress, nullptr);
    EnableChoices(true);
    Launcher.Finish();
    if (Worker) {
        // It has finished; what it wrote is read and freed here.
        Worker->wait();
        HandOverAcquire(Worker.get());
    }
    if (QuitWhenStopped) {
        // Nothing is reported, and nothing that waits starts.
        Worker.reset();
        QCoreApplication::quit();
        return;
    }
    std::vector<std::string> retry;
    if (!tovrane::Terminating()) {
        if (!StartError.empty()) {
            ShowReport(TReportKind::Error, ShownText(StartError));
        } else {
            const tovrane::TBatchOutcome& outcome = Worker->Outcome();
            // A user who works elsewhere gets word, and keeps the focus: the window stays
            // where it is, and the report comes up without taking the keyboard.
            if (!active) {
                const tovrane::TNotice notice = tovrane::NoticeText(outcome);
                NotifyBatchEnd(ShownText(notice.Summary), ShownText(notice.Body), notice.Failed);
            } else {
                raise();
                activateWindow();
            }
            const tovrane::TReport report = tovrane::SummaryReportText(outcome);
            retry = ShowBatchReport(report.IsError ? TReportKind::Error : TReportKind::Information,
                                    ShownText(report.Text), {ShownText(outcome.FirstOutput()), outcome.Retryable()},
                                    active ? TReportFocus::Take : TReportFocus::Leave);
        }
    }
    Worker.reset();
    Follow(Intake.ReportClosed());
    // A new batch of them, as if they were dropped.
    if (!retry.empty())
        OpenFiles(std::move(retry));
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

int Tm_MainForm::Jobs()
{
    // TOVRANE_JOBS, when it is a number from 1 to 64; otherwise one a CPU.
    bool isNumber = false;
    const int jobs = qEnvironmentVariableIntValue("TOVRANE_JOBS", &isNumber);
    return isNumber && jobs >= 1 && jobs <= tovrane::MOST_JOBS ? jobs : tovrane::DefaultJobs();
}

