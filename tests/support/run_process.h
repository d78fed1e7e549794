#pragma once
// Runs a program with an argument vector (no shell) and collects its output.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testproc {

struct Limits {
    std::optional<uint64_t> file_size;     // RLIMIT_FSIZE; SIGXFSZ is ignored in the child
    std::optional<uint64_t> address_space; // RLIMIT_AS
};

struct Result {
    std::string out;       // standard output, byte for byte
    int exit_status = -1;  // -1 when the program did not exit normally
    int signal = 0;        // the signal that ended it, 0 if none
    long peak_rss_kb = 0;  // largest resident set size of the child
};

// Runs argv[0] (a path) with the arguments; standard input is /dev/null and
// standard error is passed through. `cwd` empty: the current directory.
Result run(const std::vector<std::string>& argv, const std::string& cwd = {}, const Limits& limits = {});

}  // namespace testproc
