/*
 * Finds processes by scanning the numeric folders of /proc and reading each one's cmdline, cwd
 * link and stat line. processes_with filters on the command line and working folder, children_of
 * on the parent field of stat, and the state queries read the stat line of one pid. A process that
 * exits between the listing and the read gives empty arguments or no status, so it is skipped
 * rather than failing the scan.
 */
#include "process_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "whole_file.h"

namespace testproc {

namespace {

namespace fs = std::filesystem;

// Calls each(pid, folder) for every process in /proc.
template <typename Each>
void for_each_process(Each each) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only all-digit names are processes; /proc also holds entries such as self.
        if (name.find_first_not_of("0123456789") == std::string::npos) each(std::stoi(name), entry.path());
    }
}

// The NUL-separated arguments of a /proc/PID/cmdline file; none once the process is gone.
std::vector<std::string> arguments(const fs::path& cmdline) {
    const std::string line = testfile::read_file(cmdline).value_or("");
    std::vector<std::string> args;
    // Each argument ends in a NUL, so "a\0b\0" yields a and b; any text after the last NUL is
    // dropped.
    for (size_t start = 0, end; (end = line.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(line.substr(start, end - start));
    return args;
}

bool works_in(const fs::path& folder, const std::string& cwd) {
    if (cwd.empty()) return true;
    std::error_code error;
    // The link's text is tested as a prefix; an unreadable link, as of a process that has gone,
    // never matches.
    return fs::read_symlink(folder / "cwd", error).string().starts_with(cwd) && !error;
}

bool matches(const ProcessMatch& match, const std::vector<std::string>& args) {
    // argv[0] is compared by file name only. Then any argument, argv[0] included, passes when it
    // equals argument (or argument is empty) and begins with prefix, so with both empty the first
    // argument passes.
    if (args.empty() || (!match.program.empty() && fs::path(args[0]).filename() != match.program)) return false;
    for (const std::string& arg : args)
        if ((match.argument.empty() || arg == match.argument) && arg.starts_with(match.prefix)) return true;
    return false;
}

struct Status {
    char state;
    pid_t parent;
};

// The state and parent of the process of a /proc folder; none once it is gone.
std::optional<Status> status_of(const fs::path& folder) {
    // "PID (NAME) STATE PPID ...": the name may hold spaces and parentheses.
    const std::string line = testfile::read_file(folder / "stat").value_or("");
    // The last ')' ends the name, so STATE and PPID follow it even when the name holds ')'.
    const size_t close = line.rfind(')');
    Status status{};
    if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %d", &status.state, &status.parent) != 2)
        return std::nullopt;
    return status;
}

}  // namespace

char state_of(pid_t pid) {
    const std::optional<Status> status = status_of(fs::path("/proc") / std::to_string(pid));
    return status ? status->state : 0;
}

std::vector<pid_t> processes_with(const ProcessMatch& match) {
    std::vector<pid_t> found;
    for_each_process([&](pid_t pid, const fs::path& folder) {
        if (matches(match, arguments(folder / "cmdline")) && works_in(folder, match.cwd)) found.push_back(pid);
    });
    return found;
}

std::vector<pid_t> processes_left_with(const ProcessMatch& match) {
    std::vector<pid_t> found = processes_with(match);
    // Up to 100 rounds of 10 ms, about a second, stopping as soon as nothing matches.
    for (int i = 0; i < 100 && !found.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = processes_with(match);
    }
    return found;
}

std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    for_each_process([&](pid_t pid, const fs::path& folder) {
        const std::optional<Status> status = status_of(folder);
        if (status && status->parent == parent) children.push_back(pid);
    });
    return children;
}

bool stopped_or_gone(pid_t pid) {
    const char state = state_of(pid);
    // Outside state D, only T or gone (0) counts; a process in D counts only when one of its
    // children is stopped.
    if (state != 'D') return state == 'T' || state == 0;
    const std::vector<pid_t> children = children_of(pid);
    return std::any_of(children.begin(), children.end(), [](pid_t child) { return state_of(child) == 'T'; });
}

bool has_ended(pid_t pid) {
    const std::optional<Status> status = status_of(fs::path("/proc") / std::to_string(pid));
    // A zombie keeps its /proc folder, so state Z is checked as well as absence.
    return !status || status->state == 'Z';
}

}  // namespace testproc
