#include "tools.h"

#include <gtest/gtest.h>

#include "run_process.h"

namespace outside_test {

const std::string MP4BOX = OUTSIDE_MP4BOX;
const std::string NERO_AAC_ENC = OUTSIDE_NERO_AAC_ENC;
const std::string FFMPEG = OUTSIDE_FFMPEG;
const std::string FFPROBE = OUTSIDE_FFPROBE;
const std::string X264 = OUTSIDE_X264;
const std::string LAME = OUTSIDE_LAME;
const std::string GST_LAUNCH = OUTSIDE_GST_LAUNCH;

ToolRun run_tool(const std::vector<std::string>& argv, std::optional<uint64_t> file_size_limit) {
    // The shell joins standard error to the captured output and sets the
    // file-size limit as a user would, leaving SIGXFSZ at its default; the
    // arguments reach the program unchanged as its own.
    std::string script = "exec \"$@\" 2>&1";
    if (file_size_limit)
        script = "ulimit -f " + std::to_string(*file_size_limit / 512) + " && " + script;
    std::vector<std::string> command = {"/bin/sh", "-c", script, "sh"};
    command.insert(command.end(), argv.begin(), argv.end());
    const testproc::Result result = testproc::run(command);
    return {result.exit_status, result.out};
}

std::string output_of(const std::vector<std::string>& argv) {
    const testproc::Result result = testproc::run(argv);
    std::string command;
    for (const std::string& arg : argv)
        command += " " + arg;
    EXPECT_EQ(result.exit_status, 0) << "command failed:" << command;
    return result.out;
}

}  // namespace outside_test
