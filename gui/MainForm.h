#pragma once
// The main window: the two conversion settings and the drop target that starts a batch;
// its picture, Ctrl+O and Ctrl+Shift+O open a chooser for the same.

#include "DesktopSignals.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class TConvThread;
class TImageButton;
class TRadioGroup;

class Tm_MainForm : public QWidget {
    Q_OBJECT
public:
    // appDir: the folder the tools are looked up in, ending in "/".
    explicit Tm_MainForm(std::string appDir);

    // Converts the files as one drop of them, once the event loop runs: they
    // join a running batch, or start one once nothing else is open. A folder
    // stands for the PMP files below it.
    void OpenFiles(std::vector<std::string> files);

    TRadioGroup* AudioBitrateRadio;
    TImageButton* Image1;
    TRadioGroup* VideoRateRadio;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    // One batch: progress window, worker, report. Runs after the drop has completed,
    // so the drag source is not kept waiting for the whole batch.
    void WMDropFiles(std::vector<std::string> FileList);
    // What has come since: joins the running batch, or starts the next one once
    // no question, chooser, report or stop is in the way.
    void OpenPending();
    // The paths join the running batch, after the same questions as a drop;
    // back to Pending when the batch takes no more.
    void JoinBatch(std::vector<std::string> paths);
    // The batch has ended: the next one may start.
    void EndBatch();
    // What the chooser gives, as a drop of it; nothing when it is cancelled.
    void OpenChosen(std::vector<std::string> (*choose)(QWidget* parent, const QString& folder));
    int32_t AudioBitrate() const;
    // The last item: MP3 audio into the MP4 as it is.
    bool KeepMp3() const;
    // The -fps text of the chosen item; the first item reads each file's own header.
    std::string FrameRate() const;
    // Files whose folders cannot be written go into a folder the user
    // chooses, asked once a batch: their outputs and output folders change.
    // taken: the inputs and outputs of the batch they join.
    void PlaceUnwritable(const std::vector<std::string>& files, std::vector<std::string>& outputs,
                         std::vector<std::string>& outputDirs, const std::vector<std::string>& taken = {});
    // Asks once when some of the outputs are there already; false when the
    // batch is not to start. A file to be left out gets its skip set.
    // The question comes from owner; without takeFocus it leaves the keyboard where it is.
    bool AskAboutExistingOutputs(const std::vector<std::string>& outputs, std::vector<bool>& skip,
                                 QWidget* owner, bool takeFocus = true);
    // Files converted at once: TOVRANE_JOBS, or one a CPU.
    static int Jobs();

    std::string AppDir;
    // The batch's progress on the dock or task bar.
    TLauncherEntry Launcher;
    // From the drop until the report is closed: a second drop starts nothing.
    bool BatchRunning = false;
    // A question or chooser is open: what comes waits for it.
    bool Asking = false;
    // Paths not yet taken, in the order they came; OpenAsked also for a drop of none.
    std::vector<std::string> Pending;
    bool OpenAsked = false;
    // The batch's worker while its progress window is shown: paths join it.
    TConvThread* Worker = nullptr;
    // The folder chosen for this batch's files whose folders cannot be written.
    std::string ChosenOutputDir;
    // Where the choosers start: the folder of the last batch's first file.
    QString ChooserFolder;
};

extern Tm_MainForm* m_MainForm;
