#include "decoded_frames.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "run_process.h"

namespace testproc {

std::string on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::vector<std::string> decoded_frame_md5s(const std::string& ffmpeg, const std::string& file,
                                            const std::string& map) {
    const Result result = run({ffmpeg, "-nostdin", "-v", "error", "-i", file, "-map", map, "-fps_mode",
                               "passthrough", "-f", "framemd5", "-"});
    if (result.exit_status != 0) throw std::runtime_error("ffmpeg cannot decode " + file);
    // Lines: stream, dts, pts, duration, size, hash; '#' starts a comment.
    std::vector<std::string> md5s;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') md5s.push_back(line.substr(line.rfind(',') + 2));
    return md5s;
}

}  // namespace testproc
