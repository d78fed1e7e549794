#pragma once
// The command lines of Tovrane and tovrane-cli, read by one set of rules:
// "--help" and "--version"; "--name value" or "--name=value" for an option
// that takes a value; "--" ends the options; "-" and every argument that does
// not begin with "-" is a file. Arguments stay bytes: a name that is not UTF-8
// keeps every byte.

#include <functional>
#include <string>
#include <vector>

namespace tovrane {

struct TOptionRule {
    const char* Name;  // "--fps", "-j"
    bool TakesValue;
    // Takes the option's value ("" for a flag); false when the value is bad.
    std::function<bool(const std::string& value)> Take;
};

// What to do with an option no rule names.
enum class TUnknownOption {
    Bad,   // a usage error
    File,  // a file name (Tovrane: Qt has taken its own options before)
};

enum class TParseResult { Run, Help, Version, Bad };

// Reads arguments (those after the program name) in order: the first
// "--help" or "--version", or the first error, ends the reading. files gets
// the file arguments as they are (an empty one, or one with a NUL byte, is an
// error); on Bad, error
// says why.
TParseResult ReadCommandLine(const std::vector<std::string>& arguments, const std::vector<TOptionRule>& rules,
                             TUnknownOption unknown, std::vector<std::string>& files, std::string& error);

}  // namespace tovrane
