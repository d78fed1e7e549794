#include "run_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace testproc {

namespace {

[[noreturn]] void exec_child(const std::vector<std::string>& argv, const std::string& cwd, const Limits& limits,
                             int out_fd) {
    if (dup2(out_fd, STDOUT_FILENO) < 0) _exit(127);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0) _exit(127);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    if (limits.file_size) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{*limits.file_size, *limits.file_size};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(127);
    }
    if (limits.address_space) {
        const rlimit r{*limits.address_space, *limits.address_space};
        if (setrlimit(RLIMIT_AS, &r) != 0) _exit(127);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

}  // namespace

Result run(const std::vector<std::string>& argv, const std::string& cwd, const Limits& limits) {
    Result result;
    if (argv.empty()) return result;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return result;
    }
    if (pid == 0) exec_child(argv, cwd, limits, pipe_fds[1]);
    close(pipe_fds[1]);

    char buffer[65536];
    for (;;) {
        const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipe_fds[0]);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return result;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.peak_rss_kb = usage.ru_maxrss;
    return result;
}

}  // namespace testproc
