#pragma once
// The main window: the two conversion settings and the drop target that starts a batch;
// its picture, Ctrl+O and Ctrl+Shift+O open a chooser for the same.

#include "batch/Batch.h"
#include "DesktopSignals.h"
#include "Intake.h"
#include "StoredChoices.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TConvThread;
class TImageButton;
class TRadioGroup;
class Tm_WaitingDialog;

class Tm_MainForm : public QWidget {
    Q_OBJECT
public:
    // appDir: the folder the tools are looked up in, ending in "/".
    explicit Tm_MainForm(std::string appDir);
    // A batch still running stops; its worker is waited for.
    ~Tm_MainForm() override;

    // Converts the files as one drop of them, once the event loop runs: they
    // join a running batch, or start one once nothing else is open. A folder
    // stands for the PMP files below it.
    void OpenFiles(std::vector<std::string> files);
    // The window again in front of the others, shown again if it was minimised.
    void ShowAgain();

protected:
    // During a batch: asks whether to cancel it and quit; yes quits once the batch has stopped.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Each also by its name as its object name.
    TRadioGroup* AudioBitrateRadio;
    TImageButton* Image1;
    TRadioGroup* VideoRateRadio;

    void FormCreate();
    // Checks the item of group kept under key (by its name in names) and keeps each
    // item the user checks from now on.
    void KeepChoice(TRadioGroup* group, const char* key, const QStringList& names);
    // What has come, as one drop of it: a batch, or files that join the running one.
    void WMDropFiles(std::vector<std::string> FileList);
    // Does what the intake asks for, in order.
    void Follow(const std::vector<TIntake::TAsk>& asks);
    void Perform(TIntake::TAsk ask);
    // The questions of a batch, or of files that join it: a folder for those whose folders
    // cannot be written (asked once a batch), then whether to replace the MP4s there.
    void AskFolder();
    // The folder for the files of Entries whose folders cannot be written (unwritable,
    // one flag an entry): a question that names them, then the chooser (again while the chosen one cannot be written
    // either); empty when the user cancels.
    std::string ChooseOutputDir(const std::vector<bool>& unwritable);
    // Where the questions come up: over the progress window for files that join; and
    // whether they take the keyboard.
    QWidget* QuestionOwner();
    bool QuestionTakesFocus() const;
    void AskReplace();
    void StartBatch();
    // As the progress window's Cancel.
    void CancelBatch();
    // The rate and bit rate groups, disabled while a batch runs.
    void EnableChoices(bool enabled);
    // The batch's worker has news: the window draws it, and the batch closes once
    // every file has ended.
    void BatchChanged(const tovrane::TBatchSnapshot& snapshot);
    // The worker has finished: the progress window goes and the report comes.
    void Report();
    // What the chooser gives, as a drop of it (joining a running batch); nothing when it is cancelled.
    void OpenChosen(std::vector<std::string> (*choose)(QWidget* parent, const QString& folder));
    int32_t AudioBitrate() const;
    // The last item: MP3 audio into the MP4 as it is.
    bool KeepMp3() const;
    // The -fps text of the chosen item; the first item reads each file's own header.
    std::string FrameRate() const;
    // Files converted at once: TOVRANE_JOBS, or one a CPU.
    static int Jobs();

    std::string AppDir;
    // The batch's progress on the dock or task bar.
    TLauncherEntry Launcher;
    TIntake Intake;
    // From the first question of a batch until its report is closed.
    std::unique_ptr<TConvThread> Worker;
    // Why the worker could not start; empty while it could.
    std::string StartError;
    // The progress window, from the start of the batch until its report.
    Tm_WaitingDialog* Progress = nullptr;
    // The files of the open questions, with their folders, and then their plan.
    std::vector<tovrane::TBatchEntry> Entries;
    tovrane::TBatchPlan Planned;
    std::vector<bool> Skips;
    // A chooser is open: what comes waits for it, and so does the report.
    bool Choosing = false;
    bool ReportWaits = false;
    // The folder chosen for this batch's files whose folders cannot be written.
    std::string ChosenOutputDir;
    // The user chose to quit during the batch: the window quits once it has stopped.
    bool QuitWhenStopped = false;
    // The choices of the last start, and each change of them.
    TStoredChoices Stored;
    // Where the choosers start: the folder of the last batch's first file.
    QString ChooserFolder;
    // Where the chooser of a folder for MP4s starts: the last one chosen.
    QString OutputFolder;
};

extern Tm_MainForm* m_MainForm;
