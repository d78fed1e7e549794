/*
 * Keeps one process-wide terminating flag, set by direct calls, by aboutToQuit, or by SIGTERM,
 * SIGINT and SIGHUP. A signal goes through a self-pipe: the handler only sets the flag and writes
 * a byte, and the event loop reads the pipe and quits.
 */
#include "tools/Terminate.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tovrane {
namespace {

std::atomic<bool> terminating{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set inside a signal handler");

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    // errno is restored so the interrupted code never sees the write's error.
    const int savedErrno = errno;
    terminating = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

bool Terminating() { return terminating; }

void RequestTerminate() { terminating = true; }

void ClearTerminate() { terminating = false; }

void InstallTerminateHandlers(QCoreApplication& app) {
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { RequestTerminate(); });

    // The pipe, notifier and handlers are set up only once; a later call finds the pipe open, and
    // a failed pipe2 installs no signal handlers.
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char bytes[64];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        app.quit();
    });

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace tovrane
