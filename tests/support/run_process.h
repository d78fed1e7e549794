#pragma once
// Runs a program with an argument vector (no shell) and collects its output.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testproc {

// Where the program's standard error goes.
enum class Stderr {
    PassThrough,  // the test's own
    Capture,      // into Result::err
    IntoOut,      // joined to standard output, as with 2>&1
};

struct Options {
    std::string cwd = {};                         // empty: the current directory
    std::map<std::string, std::string> env = {};  // set over the test's own environment
    Stderr err = Stderr::PassThrough;
    // Called with the pid once the program is started; the output is read
    // after it returns.
    std::function<void(pid_t)> on_started = {};
    // From on_started's return; then the program is killed (SIGKILL).
    std::optional<std::chrono::milliseconds> timeout = {};
    std::optional<uint64_t> file_size = {};      // RLIMIT_FSIZE, bytes
    bool ignore_sigxfsz = false;                 // writes past file_size fail instead of raising SIGXFSZ
    std::optional<uint64_t> address_space = {};  // RLIMIT_AS, bytes
};

struct Result {
    std::string out;        // standard output, byte for byte
    std::string err;        // standard error, with Stderr::Capture
    int exit_status = -1;   // -1 when the program did not exit normally
    int signal = 0;         // the signal that ended it, 0 if none
    bool timed_out = false;
};

// Runs argv[0] (a path, or a name looked up on PATH) with the arguments.
// Standard input is /dev/null; every signal starts at its default. Returns
// once the program has ended, with what it wrote until then, even while
// processes it started still hold its output open.
Result run(const std::vector<std::string>& argv, const Options& options = {});

// A program that runs beside the test, started as run() starts one, whose
// standard output is read as it comes. Dropping it kills the program
// (SIGKILL) and reaps it.
class Background {
public:
    // Its standard error is the test's own.
    explicit Background(const std::vector<std::string>& argv);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Everything it has written to standard output so far, without waiting
    // for more.
    const std::string& out();
    // Waits until its output holds MARKER; false when its output ends or
    // TIMEOUT passes first.
    bool wait_for_out(std::string_view marker, std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string out_;
};

// The full path of `program` on PATH, or empty.
std::string on_path(const std::string& program);

}  // namespace testproc
