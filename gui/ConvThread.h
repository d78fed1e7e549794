#pragma once
// The worker that converts one dropped batch while the progress window is shown.

#include "ConvJob.h"

#include <QThread>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TConvThread final : public QThread, public TConvJob {
    Q_OBJECT
public:
    // Stores the fields and starts the thread at once; throws std::runtime_error
    // "Thread creation error: REASON" when the thread cannot be started.
    TConvThread(const std::vector<std::string>& fileList, std::string frameRate, int32_t audioBitrate,
                std::string appDir);
    // The creator lets the thread finish first (see Tm_MainForm); this only makes sure of it.
    ~TConvThread() override;

protected:
    void run() override;
    void ShowTexts() override;
    void ProgressChanged() override;

private:
    void Execute();
    void WaitForProgressWindow();

    // Run on the main thread through Synchronize; each one checks that the window still exists.
    void UpdateLabels();
    void UpdateBar(double fraction);
    void AllowClose();
    void CloseDialog();

    // Runs callback on the main thread and waits for it; an exception thrown there is thrown
    // again here. Once the application is terminating nothing is run: the window may be gone.
    void Synchronize(std::function<void()> callback);
    // The main thread's side of Synchronize. Invoked by name, so that everything Qt
    // allocates for the call stays inside Qt.
    Q_INVOKABLE void RunSynchronized();

    // One call at a time: progress also comes from the threads of streams converted side by side.
    std::mutex SynchronizeLock;
    std::function<void()> Synchronized;
    std::exception_ptr SynchronizedError;
};
