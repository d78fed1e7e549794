/*
 * Runs one batch on a worker thread. run() waits until Begin() or a stop, runs the batch, then
 * posts a final snapshot with no time left and after it the end. Changed queues each snapshot copy
 * under SnapshotsLock and posts one DeliverSnapshot per copy to the thread that owns this object,
 * which emits them oldest first. The destructor cancels, waits and marks the hand-over that run()
 * released.
 */
#include "ConvThread.h"

#include "HandOver.h"
#include "ThreadStart.h"

#include <chrono>
#include <stdexcept>
#include <utility>

TConvThread::TConvThread(tovrane::TBatchSettings settings) : Batch(std::move(settings), *this) {}

TConvThread::~TConvThread()
{
    // Cancel wakes run() from its wait for Begin, so wait() does not sit out a batch that was
    // never begun.
    Cancel();
    wait();
    // Pairs with HandOverRelease at the end of run(), so what the thread wrote counts as handed
    // over.
    HandOverAcquire(this);
}

void TConvThread::Start()
{
    std::string reason;
    if (!StartThread(*this, reason))
        throw std::runtime_error("Thread creation error: " + reason);
}

void TConvThread::Begin()
{
    const std::lock_guard lock(BeginLock);
    Begun = true;
    BeginChanged.notify_all();
}

void TConvThread::Cancel()
{
    Batch.Cancel();
    const std::lock_guard lock(BeginLock);
    // Notified under BeginLock, so the wake cannot fall between run()'s check of StopRequested and
    // its wait.
    BeginChanged.notify_all();
}

void TConvThread::run()
{
    {
        // A stop before the window came (the end of the program) leaves every file not begun.
        using namespace std::chrono_literals;
        std::unique_lock lock(BeginLock);
        while (!Begun && !Batch.StopRequested())
            BeginChanged.wait_for(lock, 100ms);
    }
    BatchOutcome = Batch.Run();
    // The last word: no time left to tell.
    tovrane::TBatchSnapshot last = Batch.Snapshot();
    last.TimeLeft.clear();
    Changed(last);
    // Posted after the last snapshot's delivery, so queued order brings BatchEnded after it.
    QMetaObject::invokeMethod(this, "DeliverEnd", Qt::QueuedConnection);
    HandOverRelease(this);
}

void TConvThread::Changed(const tovrane::TBatchSnapshot& snapshot)
{
    {
        const std::lock_guard lock(SnapshotsLock);
        Snapshots.push_back(snapshot);
    }
    QMetaObject::invokeMethod(this, "DeliverSnapshot", Qt::QueuedConnection);
}

void TConvThread::DeliverSnapshot()
{
    tovrane::TBatchSnapshot snapshot;
    {
        const std::lock_guard lock(SnapshotsLock);
        if (Snapshots.empty())
            return;
        snapshot = std::move(Snapshots.front());
        Snapshots.pop_front();
    }
    emit BatchChanged(snapshot);
}

void TConvThread::DeliverEnd()
{
    emit BatchEnded();
}
