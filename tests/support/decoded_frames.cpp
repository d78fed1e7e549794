/*
 * Runs ffmpeg as a child process and reads what it writes to standard output. decoded_frame_md5s
 * and first_frame_after_seek parse framemd5 text, and decoded_pcm returns raw 16-bit samples. The
 * first and last throw when ffmpeg fails; first_frame_after_seek ignores the exit status and gives
 * -1 when no frame line appears.
 */
#include "decoded_frames.h"

#include <sstream>
#include <stdexcept>

#include "run_process.h"

namespace testproc {

std::vector<std::string> decoded_frame_md5s(const std::string& ffmpeg, const std::string& file,
                                            const std::string& map) {
    // Passthrough hands frames on as decoded, with none duplicated or dropped to fit a frame rate.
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

std::string decoded_pcm(const std::string& ffmpeg, const std::string& file, const std::string& map) {
    const Result result =
        run({ffmpeg, "-nostdin", "-v", "error", "-i", file, "-map", map, "-c:a", "pcm_s16le", "-f", "s16le", "-"});
    if (result.exit_status != 0) throw std::runtime_error("ffmpeg cannot decode " + file);
    return result.out;
}

double first_frame_after_seek(const std::string& ffmpeg, const std::string& file, double seconds) {
    // -copyts keeps the file's own timestamps, and -noaccurate_seek starts at the key frame the
    // seek lands on rather than at the exact time.
    const Result result = run({ffmpeg, "-nostdin", "-loglevel", "fatal", "-copyts", "-ss", std::to_string(seconds),
                               "-noaccurate_seek", "-i", file, "-map", "0:v:0", "-frames:v", "1", "-f", "framemd5", "-"});
    // "#tb 0: NUM/DEN", then "stream, dts, pts, duration, size, hash".
    long long num = 0, den = 1;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("#tb 0: ")) {
            const size_t slash = line.find('/');
            // From "#tb 0: 1/30000" the numerator is read from offset 7 up to the slash, and the
            // denominator after it.
            num = std::stoll(line.substr(7, slash - 7));
            den = std::stoll(line.substr(slash + 1));
        } else if (!line.empty() && line[0] != '#') {
            // The pts is the third field, after the second comma. A pts of 3003 with a time base
            // of 1/30000 gives 0.1001 s.
            const size_t pts = line.find(',', line.find(',') + 1) + 1;
            return static_cast<double>(std::stoll(line.substr(pts))) * static_cast<double>(num) /
                   static_cast<double>(den);
        }
    }
    return -1;
}

}  // namespace testproc
