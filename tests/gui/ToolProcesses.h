#pragma once
// The tool processes at work on files: found by their command lines in /proc.

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// The NUL-separated arguments in a /proc/PID/cmdline file; empty once the process is gone.
inline std::string CommandLine(const std::filesystem::path& path)
{
    std::string line;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return line;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        line.append(buffer, size_t(got));
    close(fd);
    return line;
}

// Processes of program (the name its path ends with; empty: any program) with an
// argument that begins with prefix.
inline std::vector<pid_t> ToolsWorkingOn(const std::string& program, const std::string& prefix)
{
    namespace fs = std::filesystem;
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string line = CommandLine(entry.path() / "cmdline");
        const std::string first = line.substr(0, line.find('\0'));
        if (!program.empty() && fs::path(first).filename() != program)
            continue;
        for (size_t start = first.size() + 1, end; (end = line.find('\0', start)) != std::string::npos;
             start = end + 1) {
            if (line.compare(start, prefix.size(), prefix) == 0) {
                found.push_back(std::stoi(name));
                break;
            }
        }
    }
    return found;
}
