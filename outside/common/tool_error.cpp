#include "tool_error.h"

#include <csignal>
#include <cstdio>
#include <new>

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
    return result;
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

int run_tool(const char* tool, const std::function<void()>& body) {
    av_log_set_level(AV_LOG_QUIET);
    // A write beyond the file-size limit fails (EFBIG) like any other
    // instead of ending the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string message;
    try {
        body();
        return 0;
    } catch (const std::bad_alloc&) {
        message = "out of memory";
    } catch (const std::exception& error) {
        message = error.what();
    }
    // One line, whatever the message held.
    for (char& c : message)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}

}  // namespace outside
