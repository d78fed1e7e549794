/*
 * Starts a program with fork and execve and feeds its standard output, and standard error when
 * asked, through close-on-exec pipes. run polls those pipes together with a pidfd, so the child's
 * exit ends collection even while its descendants keep the pipes open. At the deadline it kills
 * the child; then it drains what is buffered and reaps the child with waitpid. Background uses the
 * same spawn, reads its pipe without blocking on demand, and kills and reaps the child when
 * destroyed.
 */
#include "run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace testproc {

namespace {

using Clock = std::chrono::steady_clock;

// The test's environment with `changes` set over it, as NAME=value entries.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // An entry whose name, the text before its first '=', is among the changes is dropped, so
        // each changed name appears once, with its new value.
        if (!changes.contains(text.substr(0, text.find('=')))) entries.push_back(text);
    }
    for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> all;
    for (std::string& s : strings) all.push_back(s.data());
    // execve needs both arrays ended by a null pointer; the pointers stay valid only while strings
    // is alive and unchanged.
    all.push_back(nullptr);
    return all;
}

// Between fork and exec: async-signal-safe calls only.
[[noreturn]] void exec_child(const char* program, char* const* argv, char* const* envp, const Options& options,
                             int out_fd, int err_fd) {
    const int null_fd = open("/dev/null", O_RDONLY);
    // Any setup failure exits with 127, the same status a failed exec gives, so the parent sees it
    // in exit_status.
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0) _exit(127);
    if (err_fd >= 0 && dup2(err_fd, STDERR_FILENO) < 0) _exit(127);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    // Ignored signals and the blocked mask survive exec, so both are reset before the program
    // starts.
    for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Set after the reset so that it stays; writes past file_size then fail with EFBIG.
    if (options.ignore_sigxfsz) std::signal(SIGXFSZ, SIG_IGN);
    if (options.file_size) {
        // The soft and hard limits are the same, so the program cannot raise its own limit.
        const rlimit r{*options.file_size, *options.file_size};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(127);
    }
    if (options.address_space) {
        const rlimit r{*options.address_space, *options.address_space};
        if (setrlimit(RLIMIT_AS, &r) != 0) _exit(127);
    }
    execve(program, argv, envp);
    _exit(127);
}

// Reads what is there; false once the pipe is closed.
bool read_some(int fd, std::string& into) {
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) into.append(buffer, static_cast<size_t>(n));
    // EINTR and EAGAIN keep the stream open; end of file or any other error ends it.
    return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

// Reads what the pipe holds, without waiting for more, and closes it.
void drain(int fd, std::string& into) {
    // Without blocking, a pipe still held open by a descendant gives EAGAIN instead of hanging,
    // and that ends the loop.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            into.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fd);
}

struct Stream {
    int fd;
    std::string* into;
};

// Reads the streams until the program ends (pidfd readable) or the deadline;
// false at the deadline.
bool collect(int pidfd, std::vector<Stream>& streams, std::optional<Clock::time_point> deadline) {
    for (;;) {
        std::vector<pollfd> fds = {{pidfd, POLLIN, 0}};
        for (const Stream& s : streams) fds.push_back({s.fd, POLLIN, 0});
        // Without a pidfd its entry holds -1, which poll ignores, so collection ends only when
        // every pipe has closed.
        if (pidfd < 0 && fds.size() == 1) return true;  // no pidfd: the closed pipes tell
        int wait_ms = -1;
        if (deadline) {
            // Rounded up, so 0.4 ms left waits 1 ms instead of polling at 0; a passed deadline
            // gives 0, and poll then returns 0 for the timeout.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            wait_ms = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const int ready = poll(fds.data(), fds.size(), wait_ms);
        if (ready < 0 && errno != EINTR) return true;
        if (ready == 0) return false;
        // The pidfd becomes readable when the child exits; output still in the pipes is left for
        // drain.
        if (fds[0].revents) return true;
        // Walks backwards so erasing stream i leaves the indices of the streams still to visit,
        // and of fds, unchanged.
        for (size_t i = streams.size(); i-- > 0;) {
            if (fds[i + 1].revents && !read_some(streams[i].fd, *streams[i].into)) {
                close(streams[i].fd);
                streams.erase(streams.begin() + static_cast<long>(i));
            }
        }
    }
}

// The program started with its output pipes: out_fd for standard output,
// err_fd for standard error with Stderr::Capture, else -1. pid -1 when it
// could not start.
struct Spawned {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
};

Spawned spawn(const std::vector<std::string>& argv, const Options& options) {
    if (argv.empty()) return {};
    // A name without '/' is looked up on PATH; when it is not found, program is empty, execve
    // fails and the child exits with 127.
    const std::string program = argv[0].find('/') == std::string::npos ? on_path(argv[0]) : argv[0];
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment_with(options.env);
    // Built before fork, so the child allocates nothing between fork and exec.
    const std::vector<char*> arg_pointers = pointers(args);
    const std::vector<char*> env_pointers = pointers(env);

    int out[2];
    int err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    if (options.err == Stderr::Capture && pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return {};
    }
    const int err_fd = options.err == Stderr::Capture ? err[1] : options.err == Stderr::IntoOut ? out[1] : -1;
    const pid_t pid = fork();
    if (pid == 0) exec_child(program.c_str(), arg_pointers.data(), env_pointers.data(), options, out[1], err_fd);
    // The parent's copies of the write ends are closed so the read ends reach end of file once the
    // child and its descendants close theirs.
    close(out[1]);
    if (err[1] >= 0) close(err[1]);
    if (pid < 0) {
        close(out[0]);
        if (err[0] >= 0) close(err[0]);
        return {};
    }
    return {pid, out[0], err[0]};
}

// Reaps PID; how it ended goes into RESULT.
void reap(pid_t pid, Result& result) {
    int status = 0;
    // Retries on EINTR; any other failure leaves exit_status at -1 and signal at 0.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

}  // namespace

Result run(const std::vector<std::string>& argv, const Options& options) {
    Result result;
    const Spawned spawned = spawn(argv, options);
    if (spawned.pid < 0) return result;
    std::vector<Stream> streams = {{spawned.out_fd, &result.out}};
    if (spawned.err_fd >= 0) streams.push_back({spawned.err_fd, &result.err});

    // Called before the pidfd is opened and before the deadline is set, so the time it takes is
    // not charged to timeout.
    if (options.on_started) options.on_started(spawned.pid);
    // -1 when pidfd_open fails; collect then waits for the pipes to close instead.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, spawned.pid, 0));
    std::optional<Clock::time_point> deadline;
    if (options.timeout) deadline = Clock::now() + *options.timeout;
    if (!collect(pidfd, streams, deadline)) {
        // Output written before the kill is still collected by the drain below.
        kill(spawned.pid, SIGKILL);
        result.timed_out = true;
    }
    if (pidfd >= 0) close(pidfd);
    // What it wrote before it ended; others that hold the pipes are not waited for.
    for (const Stream& s : streams) drain(s.fd, *s.into);
    reap(spawned.pid, result);
    return result;
}

Background::Background(const std::vector<std::string>& argv) {
    const Spawned spawned = spawn(argv, Options{});
    pid_ = spawned.pid;
    out_fd_ = spawned.out_fd;
    // Without blocking, so out() returns at once with what has arrived.
    if (out_fd_ >= 0) fcntl(out_fd_, F_SETFL, O_NONBLOCK);
}

Background::~Background() {
    if (out_fd_ >= 0) close(out_fd_);
    if (pid_ < 0) return;
    // Killed first, so waitpid does not wait for a program that is still running.
    kill(pid_, SIGKILL);
    Result ignored;
    reap(pid_, ignored);
}

const std::string& Background::out() {
    char buffer[65536];
    while (out_fd_ >= 0) {
        const ssize_t n = read(out_fd_, buffer, sizeof buffer);
        if (n > 0) {
            out_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Closed: the program has ended, or at least let go of its output.
        if (n == 0 || errno != EAGAIN) {
            close(out_fd_);
            out_fd_ = -1;
        }
        break;
    }
    return out_;
}

bool Background::wait_for_out(std::string_view marker, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // The whole text gathered so far is searched each round, so a marker split across two reads is
    // still found; between rounds poll waits for more output or the deadline.
    while (out().find(marker) == std::string::npos) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (out_fd_ < 0 || left.count() <= 0) return false;
        pollfd fd{out_fd_, POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
    return true;
}

std::string on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    // Empty PATH entries are skipped rather than read as the current directory; the first
    // executable match wins.
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace testproc
