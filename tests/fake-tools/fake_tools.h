#pragma once
// C++ side of the fake tools: put them into an AppDir and read their call log.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "whole_file.h"

namespace fake_tools {

// One logged call: the tool name, then its arguments.
using Call = std::vector<std::string>;

inline const char* const NAMES[] = {"Quorvil", "lame", "MP4Box", "neroAacEnc_SSE2", "tovrane-verify"};

// Copies the five fake tools and their shared body into appDir (created if missing).
inline void Install(const std::filesystem::path& appDir) {
    namespace fs = std::filesystem;
    const fs::path source = TOVRANE_FAKE_TOOLS_DIR;
    fs::create_directories(appDir);
    fs::copy_file(source / "fake-common.sh", appDir / "fake-common.sh", fs::copy_options::overwrite_existing);
    for (const char* name : NAMES) {
        fs::copy_file(source / name, appDir / name, fs::copy_options::overwrite_existing);
        fs::permissions(appDir / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
}

inline std::string Unescape(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const char code = field[++i];
        text += code == 't' ? '\t' : code == 'n' ? '\n' : code;
    }
    return text;
}

// The calls logged to the file named by FAKE_LOG, in order; none if it is missing.
inline std::vector<Call> ReadLog(const std::filesystem::path& log) {
    std::vector<Call> calls;
    const std::string text = testfile::read_file(log).value_or("");
    for (size_t begin = 0; begin < text.size();) {
        const size_t newline = text.find('\n', begin);
        const std::string line = text.substr(begin, newline - begin);
        begin = newline == std::string::npos ? text.size() : newline + 1;
        Call call;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            call.push_back(Unescape(line.substr(start, tab - start)));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        calls.push_back(call);
    }
    return calls;
}

}  // namespace fake_tools
