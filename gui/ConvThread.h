#pragma once
// The worker that converts one dropped batch while the progress window is shown.

#include "Batch.h"

#include <QThread>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TConvThread final : public QThread, public tovrane::TBatchObserver {
    Q_OBJECT
public:
    // Stores the batch and starts the thread at once; throws std::runtime_error
    // "Thread creation error: REASON" when the thread cannot be started.
    // outputs and skip as TBatch takes them.
    TConvThread(const std::vector<std::string>& fileList, tovrane::TBatchSettings settings,
                std::vector<std::string> outputs = {}, std::vector<bool> skip = {});
    // The creator lets the thread finish first (see Tm_MainForm); this only makes sure of it.
    ~TConvThread() override;

    // From any thread: stops the batch (see TBatch::Cancel).
    void Cancel();
    // The batch is being cancelled or the application ends.
    bool Stopping() const { return Batch.StopRequested(); }
    // From any thread: files join the running batch (see TBatch::Add); false
    // once it takes no more.
    bool Join(std::vector<std::string> files, std::vector<std::string> outputs, std::vector<std::string> outputDirs,
              std::vector<bool> skip);
    // The batch's files and their outputs so far.
    std::vector<std::string> Files() const { return Batch.Files(); }
    std::vector<std::string> Outputs() const { return Batch.Outputs(); }
    // How the batch ended; read once the thread has finished.
    const tovrane::TBatchOutcome& Outcome() const { return BatchOutcome; }

protected:
    void run() override;
    void StepShown(const tovrane::TFileStep& step) override;
    void FileEnded(size_t index, const tovrane::TFileOutcome& outcome) override;
    void ProgressChanged(double fraction, const std::string& timeLeft) override;
    void FilesAdded(size_t total) override;

private:
    void Execute();
    void WaitForProgressWindow();

    // Run on the main thread through Synchronize; each one checks that the window still exists.
    void UpdateLabels();
    void UpdateBar(double fraction, const std::string& timeLeft);
    void AllowClose();
    void CloseDialog();

    // Runs callback on the main thread and waits for it; an exception thrown there is thrown
    // again here. Once the application is terminating nothing is run: the window may be gone.
    void Synchronize(std::function<void()> callback);
    // The main thread's side of Synchronize. Invoked by name, so that everything Qt
    // allocates for the call stays inside Qt.
    Q_INVOKABLE void RunSynchronized();

    // The files between their first step and their end, in the order they began.
    std::vector<tovrane::TFileStep> Running;
    size_t FilesEnded = 0;

    tovrane::TBatch Batch;
    tovrane::TBatchOutcome BatchOutcome;

    // One call at a time: the jobs and the streams' threads all report through it.
    std::mutex SynchronizeLock;
    std::function<void()> Synchronized;
    std::exception_ptr SynchronizedError;
};
