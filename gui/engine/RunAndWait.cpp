#include "RunAndWait.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Terminate.h"

extern char** environ;

namespace tovrane {
namespace {

constexpr int SLICE_MS = 100;

// A descriptor that turns readable when the child ends; -1 where the kernel has none.
int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// posix_spawn attributes for a child that starts with the default signal state.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// File actions that put /dev/null on stdin, stdout and stderr.
class NullStdio {
public:
    NullStdio() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
    }
    ~NullStdio() { posix_spawn_file_actions_destroy(&actions_); }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Starts the program; its pid, or -1 when it cannot be started. glibc's
// posix_spawn reports a failed exec as its result, so a missing or
// non-executable program is seen here.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const SpawnAttributes attributes;
    const NullStdio stdio;
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), stdio.get(), attributes.get(), argv.data(), environ) != 0) return -1;
    return pid;
}

// Waits up to one slice for the child; true when it has ended (and is reaped).
class ChildWait {
public:
    explicit ChildWait(pid_t pid) : pid_(pid), pidfd_(OpenPidfd(pid)) {}
    ~ChildWait() {
        if (pidfd_ >= 0) close(pidfd_);
    }

    bool EndedWithinSlice() {
        if (pidfd_ >= 0) {
            pollfd entry{pidfd_, POLLIN, 0};
            const int ready = poll(&entry, 1, SLICE_MS);
            if (ready > 0) return ReapBlocking();
            if (ready == 0) return false;
            // A signal cut the slice short: let the caller look at the flag now.
            if (errno == EINTR) return Reaped();
            return true;  // the wait itself failed: stop waiting
        }
        // Kernel without pidfd: look often within the slice.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(SLICE_MS);
        while (std::chrono::steady_clock::now() < end) {
            if (Reaped()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Reaped();
    }

private:
    bool Reaped() {
        int status = 0;
        const pid_t result = waitpid(pid_, &status, WNOHANG);
        return result == pid_ || (result < 0 && errno != EINTR);
    }
    bool ReapBlocking() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        return true;
    }

    pid_t pid_;
    int pidfd_;
};

}  // namespace

bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t pid = Spawn(program, arguments);
    if (pid < 0) return false;
    ChildWait child(pid);
    while (!child.EndedWithinSlice()) {
        QCoreApplication::processEvents();
        if (Terminating()) break;
    }
    return true;
}

}  // namespace tovrane
