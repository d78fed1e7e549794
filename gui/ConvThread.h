#pragma once
// The worker that owns one batch and converts it while the progress window is shown.
// It never waits for the window: the batch reaches the window as copies of its
// snapshots, delivered on the main thread in the order they were taken.

#include "batch/Batch.h"

#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

class TConvThread final : public QThread, public tovrane::TBatchObserver {
    Q_OBJECT
public:
    // The batch, empty and not begun: its files are planned and added before Start().
    explicit TConvThread(tovrane::TBatchSettings settings);
    // Stops the batch if it still runs and waits for the thread.
    ~TConvThread() override;

    // Starts the thread; it converts nothing before Begin(). Throws std::runtime_error
    // "Thread creation error: REASON" when the thread cannot be started.
    void Start();
    // The progress window is on screen: the files may begin.
    void Begin();
    // From any thread: stops the batch (see TBatch::Cancel).
    void Cancel();

    // On the main thread (see TBatch).
    tovrane::TBatchPlan Plan(const std::vector<tovrane::TBatchEntry>& entries) { return Batch.Plan(entries); }
    bool Join(tovrane::TBatchPlan plan, const std::vector<bool>& skips) { return Batch.Add(std::move(plan), skips); }
    void Close() { Batch.Close(); }
    void Remove(tovrane::TFileId file) { Batch.Remove(file); }
    void Pause(bool pause) { pause ? Batch.Pause() : Batch.Resume(); }
    // The batch as it stands now.
    tovrane::TBatchSnapshot Snapshot() const { return Batch.Snapshot(); }
    // Every file of the batch has ended, as it stands now.
    bool AllEnded() const { return Snapshot().AllEnded; }
    // How the batch ended; read once the thread has finished.
    const tovrane::TBatchOutcome& Outcome() const { return BatchOutcome; }

signals:
    // The batch as it stood at a change, on the main thread.
    void BatchChanged(const tovrane::TBatchSnapshot& snapshot);
    // After the last snapshot: the batch is over and the thread about to finish.
    void BatchEnded();

protected:
    void run() override;
    // From the jobs' threads: the copy waits for the main thread, the job goes on.
    void Changed(const tovrane::TBatchSnapshot& snapshot) override;

private:
    // The main thread's side of Changed: the oldest copy. Invoked by name, so that
    // everything Qt allocates for the call stays inside Qt.
    Q_INVOKABLE void DeliverSnapshot();
    // Posted last by the thread itself, rather than a queued connection to QThread::finished,
    // whose posting reads this object after the thread's mark for ThreadSanitizer.
    Q_INVOKABLE void DeliverEnd();

    tovrane::TBatch Batch;
    tovrane::TBatchOutcome BatchOutcome;

    std::mutex BeginLock;
    std::condition_variable BeginChanged;
    bool Begun = false;

    // The copies not yet delivered, oldest first.
    std::mutex SnapshotsLock;
    std::deque<tovrane::TBatchSnapshot> Snapshots;
};
