#pragma once
// The main window: the two conversion settings and the drop target that starts a batch;
// its picture, Ctrl+O and Ctrl+Shift+O open a chooser for the same.

#include "DesktopSignals.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class TImageButton;
class TRadioGroup;

class Tm_MainForm : public QWidget {
    Q_OBJECT
public:
    // appDir: the folder the tools are looked up in, ending in "/".
    explicit Tm_MainForm(std::string appDir);

    // Converts the files as one drop of them, once the event loop runs; nothing
    // while a batch is running. A folder stands for the PMP files below it.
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
    // What the chooser gives, as a drop of it; nothing when it is cancelled.
    void OpenChosen(std::vector<std::string> (*choose)(QWidget* parent, const QString& folder));
    int32_t AudioBitrate() const;
    // The last item: MP3 audio into the MP4 as it is.
    bool KeepMp3() const;
    // The -fps text of the chosen item; the first item reads each file's own header.
    std::string FrameRate() const;
    // Files whose folders cannot be written go into a folder the user
    // chooses, asked once: their outputs and output folders change.
    void PlaceUnwritable(const std::vector<std::string>& files, std::vector<std::string>& outputs,
                         std::vector<std::string>& outputDirs);
    // Asks once when some of the outputs are there already; false when the
    // batch is not to start. A file to be left out gets its skip set.
    bool AskAboutExistingOutputs(const std::vector<std::string>& outputs, std::vector<bool>& skip);
    // Files converted at once: TOVRANE_JOBS, or one a CPU.
    static int Jobs();

    std::string AppDir;
    // The batch's progress on the dock or task bar.
    TLauncherEntry Launcher;
    // From the drop until the report is closed: a second drop starts nothing.
    bool BatchRunning = false;
    // Where the choosers start: the folder of the last batch's first file.
    QString ChooserFolder;
};

extern Tm_MainForm* m_MainForm;
