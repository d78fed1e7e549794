#include "ConvThread.h"

#include "ThreadStart.h"

#include "HandOver.h"
#include "Texts.h"
#include "WaitingDialog.h"
#include "Terminate.h"

#include <QLabel>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

TConvThread::TConvThread(const std::vector<std::string>& fileList, std::string frameRate,
                         int32_t audioBitrate, std::string appDir)
    : TConvJob(fileList, std::move(frameRate), audioBitrate)
{
    AppDir = std::move(appDir);
    // Cancel and the end of the program leave no tool running and no work file.
    ToolsOnTerminate = tovrane::TOnTerminate::EndChild;
    std::string reason;
    if (!StartThread(*this, reason))
        throw std::runtime_error("Thread creation error: " + reason);
}

TConvThread::~TConvThread()
{
    wait();
    HandOverAcquire(this);
}

void TConvThread::run()
{
    Execute();
    HandOverRelease(this);
}

void TConvThread::Execute()
{
    WaitForProgressWindow();
    try {
        RunBatch();
    } catch (const std::exception& error) {
        // The batch still ends normally, so the window closes and the report shows the failure.
        ErrorCount += 1;
        ErrorLog += std::string(error.what()) + '\r';
    } catch (...) {
        ErrorCount += 1;
    }
    if (!WasCancelled())
        Synchronize([this] { UpdateBar(1.0); });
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

void TConvThread::ShowTexts()
{
    Synchronize([this] { UpdateLabels(); });
}

void TConvThread::ProgressChanged()
{
    const double fraction = Progress->Fraction();
    Synchronize([this, fraction] { UpdateBar(fraction); });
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
    if (!m_WaitingDialog)
        return;
    m_WaitingDialog->Count->setText(ShownText(ProgressText));
    m_WaitingDialog->Process->setText(ShownText(StepText));
}

void TConvThread::UpdateBar(double fraction)
{
    if (m_WaitingDialog)
        m_WaitingDialog->SetProgress(fraction);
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
