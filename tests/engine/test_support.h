#pragma once
// Shared pieces of the engine tests: scoped environment variables, reading a
// folder or a file, and running a program.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include "temp_dir.h"

namespace engine_test {

namespace fs = std::filesystem;

using testproc::TempDir;

// Sets or unsets environment variables for one test; puts back what was
// there before afterwards, the last change first.
class ScopedEnv {
public:
    ~ScopedEnv() {
        for (auto earlier = earlier_.rbegin(); earlier != earlier_.rend(); ++earlier) {
            if (earlier->second) setenv(earlier->first.c_str(), earlier->second->c_str(), 1);
            else unsetenv(earlier->first.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value) {
        Remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        Remember(name);
        unsetenv(name.c_str());
    }

private:
    void Remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        earlier_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> earlier_;
};

inline std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The first 32 bytes of a PMP header whose frame lasts duration / scale seconds.
inline std::string HeaderStart(uint32_t duration, uint32_t scale) {
    std::string bytes(32, '\x55');
    for (int i = 0; i < 4; ++i) {
        bytes[24 + i] = static_cast<char>(duration >> (8 * i));
        bytes[28 + i] = static_cast<char>(scale >> (8 * i));
    }
    return bytes;
}

// Replaces every "{P}" in text by P.
inline std::string WithPath(std::string text, const std::string& P) {
    for (size_t at = text.find("{P}"); at != std::string::npos; at = text.find("{P}", at + P.size()))
        text.replace(at, 3, P);
    return text;
}

// Processes whose command line holds this argument.
inline std::vector<pid_t> ProcessesWith(const std::string& argument) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string line = ReadText(entry.path() / "cmdline");
        size_t start = 0;
        for (size_t end; (end = line.find('\0', start)) != std::string::npos; start = end + 1)
            if (line.compare(start, end - start, argument) == 0) found.push_back(std::stoi(name));
    }
    return found;
}

// The same, once processes just killed have had a second to go: a killed
// orphan (a tool's own child) can outlive the tool's reaping by a moment.
inline std::vector<pid_t> ProcessesLeftWith(const std::string& argument) {
    std::vector<pid_t> found = ProcessesWith(argument);
    for (int i = 0; i < 100 && !found.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = ProcessesWith(argument);
    }
    return found;
}

// Waits up to 30 s for a condition; false when it never held.
template <typename Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 6000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

struct ProgramResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Starts a program (argument vector, stdin closed); onStarted runs once it is
// up, with its pid. Waits up to timeoutMs for the end.
template <typename OnStarted>
ProgramResult RunProgram(const std::vector<std::string>& argv, const fs::path& folder, OnStarted onStarted,
                         int timeoutMs = 60000) {
    QProcess process;
    QStringList arguments;
    for (size_t i = 1; i < argv.size(); ++i) arguments << QString::fromStdString(argv[i]);
    process.setProgram(QString::fromStdString(argv[0]));
    process.setArguments(arguments);
    if (!folder.empty()) process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    ProgramResult result;
    if (!process.waitForStarted()) return result;
    onStarted(static_cast<pid_t>(process.processId()));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

inline ProgramResult RunProgram(const std::vector<std::string>& argv, const fs::path& folder = {}) {
    return RunProgram(argv, folder, [](pid_t) {});
}

}  // namespace engine_test
