/*
 * Splits argv into name-value option pairs followed by a fixed number of trailing plain values,
 * checking each name against the allowed list or the one repeatable option.
 */
#include "command_line.h"

#include <algorithm>

#include "tool_error.h"

namespace outside {

CommandLine read_command_line(int argc, const char* const* argv,
                              const std::vector<std::string>& options,
                              size_t value_count, const std::string& usage,
                              const std::string& repeatable) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < value_count)
        throw ToolError("usage: " + usage);
    // The last value_count arguments are always plain values: with five arguments and value_count
    // 1, arguments 0 to 3 are read as two pairs and argument 4 is the value.
    const size_t options_end = args.size() - value_count;

    CommandLine line;
    for (size_t i = 0; i < options_end; i += 2) {
        const std::string& name = args[i];
        const bool repeats = !repeatable.empty() && name == repeatable;
        if (!repeats && std::find(options.begin(), options.end(), name) == options.end())
            throw ToolError((name.starts_with("-") ? "unknown option " + quoted(name)
                                                   : "unexpected argument " + quoted(name)) +
                            "; usage: " + usage);
        // An odd number of option arguments leaves the last name without its value.
        if (i + 1 >= options_end)
            throw ToolError("option " + name + " needs a value; usage: " + usage);
        if (repeats)
            line.repeated.push_back(args[i + 1]);
        else if (!line.options.emplace(name, args[i + 1]).second)
            throw ToolError("option " + name + " given twice; usage: " + usage);
    }
    // Duplicates were already refused and only listed names reach options, so an equal count means
    // every listed option appeared.
    if (line.options.size() != options.size() || (!repeatable.empty() && line.repeated.empty()))
        throw ToolError("usage: " + usage);
    line.values.assign(args.begin() + options_end, args.end());
    return line;
}

}  // namespace outside
