/*
 * Turns negative FFmpeg return codes into ToolError messages carrying av_strerror's text, and
 * mutes FFmpeg's logging.
 */
#include "av_errors.h"

#include "tool_error.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace outside {

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int check_av(int result, const std::string& what) {
    if (result < 0)
        throw ToolError(what + ": " + av_error_text(result));
    // Non-negative results pass through, so calls can be wrapped inline.
    return result;
}

void silence_av_log() {
    av_log_set_level(AV_LOG_QUIET);
}

}  // namespace outside
