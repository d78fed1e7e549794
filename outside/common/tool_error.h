#pragma once
// Failure reporting shared by the stand-in tools: a failure is one exception
// carrying a one-line English message, printed once by run_tool.

#include <functional>
#include <stdexcept>
#include <string>

namespace outside {

class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "\"PATH\"" for messages.
std::string quoted(const std::string& path);

// Runs a tool's body. A failure prints "TOOL: MESSAGE" as one line on stderr
// and gives exit status 1; success gives 0. SIGXFSZ is ignored, so a write
// beyond the file-size limit fails as any other does.
int run_tool(const char* tool, const std::function<void()>& body);

}  // namespace outside
