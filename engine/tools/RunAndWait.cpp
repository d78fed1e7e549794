#include "tools/RunAndWait.h"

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
#include <utility>

#include "tools/ChildEnvironment.h"
#include "tools/Terminate.h"
#include "tools/ToolPause.h"

namespace tovrane {
namespace {

constexpr int SLICE_MS = 100;
// How long a child asked to end may take before it is killed.
constexpr int END_GRACE_MS = 1000;

// A descriptor that turns readable when the child ends; -1 where the kernel has none.
int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// posix_spawn attributes for a child that starts with the default signal
// state, in a process group of its own (so it and its children can be ended together).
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
        posix_spawnattr_setpgroup(&attr_, 0);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// File actions that put /dev/null on stdin, stdout and stderr (outputFd on
// stdout where it is not -1) and, where workingFolder is not -1, start the
// child in that folder.
class ChildFiles {
public:
    ChildFiles(int workingFolder, int outputFd) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
        if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
        if (workingFolder >= 0) posix_spawn_file_actions_addfchdir_np(&actions_, workingFolder);
    }
    ~ChildFiles() { posix_spawn_file_actions_destroy(&actions_); }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Starts the program; its pid, or -1 when it cannot be started. glibc's
// posix_spawn reports a failed exec as its result, so a missing or
// non-executable program is seen here.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, int workingFolder, int outputFd) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const SpawnAttributes attributes;
    const ChildFiles files(workingFolder, outputFd);
    pid_t pid = -1;
    std::vector<char*> envp = ChildEnvironment(environment);
    if (posix_spawn(&pid, program.c_str(), files.get(), attributes.get(), argv.data(), envp.data()) != 0) return -1;
    return pid;
}

TToolEnd EndFromStatus(int status) {
    TToolEnd end;
    if (WIFEXITED(status)) {
        end.Kind = TToolEnd::TKind::Exited;
        end.Code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.Kind = TToolEnd::TKind::Signalled;
        end.Code = WTERMSIG(status);
    }
    return end;
}

// A started child, waited for in slices; reaped once it has ended. Its group
// is in pause (where given) until then.
class Child {
public:
    Child(pid_t pid, TToolPause* pause) : pid_(pid), pidfd_(OpenPidfd(pid)), pause_(pause) {
        if (pause_) pause_->Started(pid_);
    }
    ~Child() {
        Forget();
        if (pidfd_ >= 0) close(pidfd_);
    }

    // Waits up to ms for the end; true when waiting is over: the child has
    // ended (end tells how), or the wait itself failed (end says still running).
    bool WaitFor(int ms, TToolEnd& end) {
        if (pidfd_ >= 0) {
            pollfd entry{pidfd_, POLLIN, 0};
            const int ready = poll(&entry, 1, ms);
            if (ready > 0) return ReapBlocking(end);
            if (ready == 0) return false;
            // A signal cut the wait short: let the caller look at the flag now.
            if (errno == EINTR) return Reaped(end);
            return true;
        }
        // Kernel without pidfd: look often within the time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Reaped(end)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Reaped(end);
    }

    // Asks the child's process group to end, and kills what is left of it a
    // second later. A paused group is continued, or it could not end.
    void End(TToolEnd& end) {
        kill(-pid_, SIGTERM);
        kill(-pid_, SIGCONT);
        const bool ended = WaitFor(END_GRACE_MS, end);
        kill(-pid_, SIGKILL);
        if (!ended) ReapBlocking(end);
    }

private:
    // Before the child is reaped, when its pid may be used again.
    void Forget() {
        if (pause_) std::exchange(pause_, nullptr)->Ended(pid_);
    }
    bool Reaped(TToolEnd& end) {
        // Looked at without reaping first.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
            return false;
        Forget();
        int status = 0;
        const pid_t result = waitpid(pid_, &status, WNOHANG);
        if (result == pid_) end = EndFromStatus(status);
        return result == pid_ || (result < 0 && errno != EINTR);
    }
    bool ReapBlocking(TToolEnd& end) {
        Forget();
        int status = 0;
        pid_t result;
        while ((result = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        if (result == pid_) end = EndFromStatus(status);
        return true;
    }

    pid_t pid_;
    int pidfd_;
    TToolPause* pause_;
};

}  // namespace

bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments, TToolEnd& end,
                TOnTerminate onTerminate, TEvents events, const std::atomic<bool>* cancel,
                const std::function<void()>& eachSlice, const std::vector<std::string>& environment,
                int workingFolder, int outputFd, TToolPause* pause) {
    end = TToolEnd{};
    const pid_t pid = Spawn(program, arguments, environment, workingFolder, outputFd);
    if (pid < 0) return false;
    Child child(pid, pause);
    for (;;) {
        const bool over = child.WaitFor(SLICE_MS, end);
        if (eachSlice) eachSlice();
        if (over) break;
        if (events == TEvents::Handle) QCoreApplication::processEvents();
        const bool cancelled = cancel && *cancel;
        if (!cancelled && !Terminating()) continue;
        if (cancelled || onTerminate == TOnTerminate::EndChild) child.End(end);
        break;
    }
    return true;
}

bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments) {
    TToolEnd end;
    return RunAndWait(program, arguments, end);
}

}  // namespace tovrane
