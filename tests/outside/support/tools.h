#pragma once
// Running the programs under test and the media tools.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace outside_test {

// The programs under test and the tools, as configured.
extern const std::string MP4BOX;
extern const std::string NERO_AAC_ENC;
extern const std::string FFMPEG;
extern const std::string FFPROBE;
extern const std::string X264;
extern const std::string LAME;
extern const std::string GST_LAUNCH;

struct ToolRun {
    int exit_status = -1;  // -1 when the program did not exit normally
    std::string err;       // its standard error (it writes nothing else)
};

// Runs a program under test, capturing its standard error. FILE_SIZE_LIMIT
// (a multiple of 512) makes writes beyond that many bytes fail, as on a full
// disk: set with the shell's ulimit -f, so SIGXFSZ is not ignored.
ToolRun run_tool(const std::vector<std::string>& argv, std::optional<uint64_t> file_size_limit = {});

// The standard output of a command that must succeed; fails the test otherwise.
std::string output_of(const std::vector<std::string>& argv);

}  // namespace outside_test
