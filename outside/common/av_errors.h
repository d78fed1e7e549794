#pragma once
// FFmpeg's error codes as ToolError.

#include <string>

namespace outside {

// Throws ToolError "WHAT: REASON" when an FFmpeg call returned an error code.
int check_av(int result, const std::string& what);

// The text of an FFmpeg error code.
std::string av_error_text(int code);

// Silences FFmpeg's own log, so that run_tool's line is a tool's only output.
void silence_av_log();

}  // namespace outside
