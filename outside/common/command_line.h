#pragma once
// The fixed command lines of the stand-in tools: options that take one value
// each, in any order, then a fixed number of plain values at the end. One
// option may be repeatable (MP4Box's -add). The
// plain values are taken by position, so a file name starting with "-" is
// still a file name.

#include <map>
#include <string>
#include <vector>

namespace outside {

struct CommandLine {
    std::map<std::string, std::string> options;  // option name -> value
    std::vector<std::string> repeated;           // the values of the repeatable option, in order
    std::vector<std::string> values;             // the plain values, in order
};

// Every option in `options` must appear exactly once, and `repeatable` (when
// not empty) at least once. Throws ToolError with `usage` (or naming the
// unknown option) when the arguments do not fit.
CommandLine read_command_line(int argc, const char* const* argv,
                              const std::vector<std::string>& options,
                              size_t value_count, const std::string& usage,
                              const std::string& repeatable = "");

}  // namespace outside
