// ReadCommandLine as Tovrane reads its arguments: every option but --help and
// --version is a file, and names keep their bytes.

#include <gtest/gtest.h>

#include "CommandLine.h"

namespace {

using tovrane::TParseResult;

TEST(CommandLine, TovraneTakesEveryOtherArgumentAsAFile) {
    struct Case {
        std::vector<std::string> arguments;
        TParseResult result;
        std::vector<std::string> files;
    };
    // The cases expect unknown options such as "-x", "-", "--fps=25" and a name with a non-ASCII
    // byte to be kept as files unchanged. "--help" or "--version" ends reading with the files seen
    // so far. After "--", every argument is a file. An empty argument or one holding a NUL byte
    // gives Bad and stops reading, so a later "--help" is never reached.
    const Case CASES[] = {
        {{}, TParseResult::Run, {}},
        {{"a.pmp", "-x", "-", "--fps=25", "caf\xe9.pmp"}, TParseResult::Run, {"a.pmp", "-x", "-", "--fps=25", "caf\xe9.pmp"}},
        {{"a.pmp", "--help"}, TParseResult::Help, {"a.pmp"}},
        {{"--version", "--help"}, TParseResult::Version, {}},
        {{"--", "--help", "--"}, TParseResult::Run, {"--help", "--"}},
        {{"--help=no"}, TParseResult::Run, {"--help=no"}},
        {{"a.pmp", "", "--help"}, TParseResult::Bad, {"a.pmp"}},
        {{"a.pmp", std::string("b.pmp\0", 6), "--help"}, TParseResult::Bad, {"a.pmp"}},
        {{std::string("-x\0/b.pmp", 9)}, TParseResult::Bad, {}},
    };
    for (const Case& c : CASES) {
        std::vector<std::string> files;
        std::string error;
        // Failures are labelled with the last argument, or "(none)" for the empty case.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(tovrane::ReadCommandLine(c.arguments, {}, tovrane::TUnknownOption::File, files, error), c.result)
            << shown;
        EXPECT_EQ(files, c.files) << shown;
        // The error text is filled exactly when the result is Bad.
        EXPECT_EQ(error.empty(), c.result != TParseResult::Bad) << shown;
    }
}

}  // namespace
