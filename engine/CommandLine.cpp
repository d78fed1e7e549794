/*
 * Sorts the argument list into file names and calls to each option rule's Take, and stops at the
 * first help or version request or the first error. A single left-to-right pass keeps one switch,
 * optionsEnded. Each argument becomes a file, the end of the options, a help or version request,
 * or an option. An option is found in the rules by its whole text, or else by the text before its
 * first '='.
 */
#include "CommandLine.h"

#include <algorithm>

#include "files/Paths.h"

namespace tovrane {
namespace {

// The first rule whose Name equals name wins, so a later rule with the same name is never reached;
// null when none matches.
const TOptionRule* FindRule(const std::vector<TOptionRule>& rules, const std::string& name) {
    const auto rule = std::find_if(rules.begin(), rules.end(), [&name](const TOptionRule& r) { return name == r.Name; });
    return rule == rules.end() ? nullptr : &*rule;
}

}  // namespace

TParseResult ReadCommandLine(const std::vector<std::string>& arguments, const std::vector<TOptionRule>& rules,
                             TUnknownOption unknown, std::vector<std::string>& files, std::string& error) {
    // A name no system call takes whole is refused here, before any file is looked at.
    const auto takeFile = [&files, &error](const std::string& name) {
        if (name.empty()) error = "empty file name";
        else if (!FitsSystemCalls(name)) error = "file name with a NUL byte";
        else files.push_back(name);
        return error.empty();
    };
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // After "--", even "--help" or "-x" is taken as a file.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            if (!takeFile(argument)) return TParseResult::Bad;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help") return TParseResult::Help;
        if (argument == "--version") return TParseResult::Version;

        // A flag by its name alone; an option with a value also as "name=value".
        const size_t equals = argument.find('=');
        // The whole argument is looked up first, so "--fps 30" takes the next argument as its
        // value, while "--fps=30" misses here and is split below into "--fps" and "30".
        const TOptionRule* rule = FindRule(rules, argument);
        std::string value;
        if (rule && rule->TakesValue) {
            if (i + 1 == arguments.size()) {
                error = argument + " needs a value";
                return TParseResult::Bad;
            }
            value = arguments[++i];
        } else if (!rule && equals != std::string::npos) {
            rule = FindRule(rules, argument.substr(0, equals));
            // A flag written with "=value" is treated as unknown, not as a flag given a value.
            if (rule && !rule->TakesValue) rule = nullptr;
            value = argument.substr(equals + 1);
        }
        if (!rule) {
            if (unknown == TUnknownOption::File) {
                // With TUnknownOption::File, the whole argument, "=value" included, becomes the
                // file name.
                if (!takeFile(argument)) return TParseResult::Bad;
                continue;
            }
            error = "unknown option " + argument;
            return TParseResult::Bad;
        }
        // A flag's Take gets the empty value.
        if (!rule->Take(value)) {
            error = std::string("bad value for ") + rule->Name + ": " + value;
            return TParseResult::Bad;
        }
    }
    return TParseResult::Run;
}

}  // namespace tovrane
