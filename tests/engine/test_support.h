#pragma once
// Shared pieces of the engine tests: scoped environment variables, a
// folder's names, PMP header bytes, waiting, how a program is run, a failed
// file's report entry (error_entry.h), a small file system of its own, and
// batch entries.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/Batch.h"
#include "error_entry.h"
#include "process_list.h"
#include "run_process.h"
#include "scoped_mount.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace engine_test {

namespace fs = std::filesystem;

using testfile::read_file;
using testfile::write_file;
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

// Whether a conversion's private work folder in folder holds name now.
inline bool InWorkFolder(const fs::path& folder, const std::string& name) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string folderName = entry.path().filename().string();
        if (folderName.starts_with(".") && folderName.find(".tovrane-") != std::string::npos &&
            fs::exists(entry.path() / name, error))
            return true;
    }
    return false;
}

inline std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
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

// Waits up to two minutes for a condition (a long file's encoder on a busy
// machine); false when it never held.
template <typename Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 24000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// How the tests run a program: in `folder` (empty: here), its standard error
// captured, killed (timed_out) `timeout` after onStarted has returned.
inline testproc::Options ProgramOptions(const fs::path& folder = {}, std::function<void(pid_t)> onStarted = {},
                                        std::chrono::milliseconds timeout = std::chrono::minutes(1)) {
    return {.cwd = folder,
            .err = testproc::Stderr::Capture,
            .on_started = std::move(onStarted),
            .timeout = timeout};
}

using testproc::ScopedReadOnly;
using testproc::ScopedTmpfs;

// One batch entry for each path, with the batch's output folder.
inline std::vector<tovrane::TBatchEntry> Entries(const std::vector<std::string>& files) {
    std::vector<tovrane::TBatchEntry> entries;
    for (const std::string& file : files) entries.push_back({file});
    return entries;
}

}  // namespace engine_test
