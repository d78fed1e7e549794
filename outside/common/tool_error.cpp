#include "tool_error.h"

#include <csignal>
#include <cstdio>
#include <new>

namespace outside {

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

int run_tool(const char* tool, const std::function<void()>& body) {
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
