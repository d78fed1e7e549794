#include "ConvThread.h"

#include "ThreadStart.h"

#include "HandOver.h"
#include "Texts.h"
#include "WaitingDialog.h"
#include "Terminate.h"

#include <QLabel>
#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

TConvThread::TConvThread(const std::vector<std::string>& fileList, tovrane::TBatchSettings settings,
                         std::vector<std::string> outputs, std::vector<bool> skip)
    : Batch(fileList, std::move(settings), *this, std::move(outputs), std::move(skip))
{
    std::string reason;
    if (!StartThread(*this, reason))
        throw std::runtime_error("Thread creation error: " + reason);
}

TConvThread::~TConvThread()
{
    wait();
    HandOverAcquire(this);
}

void TConvThread::Cancel()
{
    Batch.Cancel();
}

bool TConvThread::Join(std::vector<std::string> files, std::vector<std::string> outputs,
                       std::vector<std::string> outputDirs, std::vector<bool> skip)
{
    return Batch.Add(std::move(files), std::move(outputs), std::move(outputDirs), std::move(skip));
}

void TConvThread::run()
{
    Execute();
    HandOverRelease(this);
}

void TConvThread::Execute()
{
    WaitForProgressWindow();
    BatchOutcome = Batch.Run();
    if (!Batch.StopRequested())
        Synchronize([this] { UpdateBar(1.0, {}); });
    Synchronize([this] { AllowClose(); });
    Synchronize([this] { CloseDialog(); });
}

void TConvThread::WaitForProgressWindow()
{
    using namespace std::chrono_literals;
    while (!tovrane::Terminating()) {
        bool visible = false;
        Synchronize([&visible] { visible = m_WaitingDialog && m_WaitingDialog->isVisible(); });
        if (visible)
            return;
        std::this_thread::sleep_for(100ms);
    }
}

void TConvThread::StepShown(const tovrane::TFileStep& step)
{
    const auto found = std::find_if(Running.begin(), Running.end(),
                                    [&](const tovrane::TFileStep& file) { return file.Index == step.Index; });
    if (found == Running.end())
        Running.push_back(step);
    else
        *found = step;
    Synchronize([this] { UpdateLabels(); });
}

void TConvThread::FileEnded(size_t index, const tovrane::TFileOutcome&)
{
    std::erase_if(Running, [index](const tovrane::TFileStep& file) { return file.Index == index; });
    ++FilesEnded;
    // One file left looks as a batch of one; none: the texts stay until the next one begins.
    if (!Running.empty())
        Synchronize([this] { UpdateLabels(); });
}

void TConvThread::ProgressChanged(double fraction, const std::string& timeLeft)
{
    Synchronize([this, fraction, timeLeft] { UpdateBar(fraction, timeLeft); });
}

void TConvThread::FilesAdded(size_t total)
{
    for (tovrane::TFileStep& step : Running)
        step.Total = total;
    Synchronize([this] { UpdateLabels(); });
}

void TConvThread::Synchronize(std::function<void()> callback)
{
    if (tovrane::Terminating())
        return;
    const std::lock_guard lock(SynchronizeLock);
    // This object lives on the main thread, so the call runs there; the main thread keeps
    // serving such calls until the worker has finished, even after the window is gone.
    Synchronized = std::move(callback);
    HandOverRelease(this);
    QMetaObject::invokeMethod(this, "RunSynchronized", Qt::BlockingQueuedConnection);
    HandOverAcquire(this);
    Synchronized = nullptr;
    if (SynchronizedError)
        std::rethrow_exception(std::exchange(SynchronizedError, nullptr));
}

void TConvThread::RunSynchronized()
{
    HandOverAcquire(this);
    try {
        Synchronized();
    } catch (...) {
        SynchronizedError = std::current_exception();
    }
    HandOverRelease(this);
}

void TConvThread::UpdateLabels()
{
    if (!m_WaitingDialog || Running.empty())
        return;
    if (Running.size() == 1) {
        const tovrane::TFileStep& step = Running.front();
        m_WaitingDialog->ShowFiles(ShownText(tovrane::ProgressText(step.Path, step.Index + 1, step.Total)),
                                   {ShownText(tovrane::StepText(step.Step))});
        return;
    }
    QStringList lines;
    for (const tovrane::TFileStep& step : Running)
        lines << ShownText(tovrane::RunningLineText(step.Path, step.Index + 1, step.Total, step.Step));
    m_WaitingDialog->ShowFiles(ShownText(tovrane::DoneCountText(FilesEnded, Running.front().Total)), lines);
}

void TConvThread::UpdateBar(double fraction, const std::string& timeLeft)
{
    if (!m_WaitingDialog)
        return;
    m_WaitingDialog->SetProgress(fraction);
    m_WaitingDialog->SetTimeLeft(ShownText(timeLeft));
}

void TConvThread::AllowClose()
{
    if (m_WaitingDialog)
        m_WaitingDialog->CloseAllowed = 1;
}

void TConvThread::CloseDialog()
{
    // Ends the modal display directly, not through the user-close guard.
    if (m_WaitingDialog)
        m_WaitingDialog->done(QDialog::Rejected);
}
