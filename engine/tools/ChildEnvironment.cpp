/*
 * Builds the environment array for posix_spawn from environ, with each override hiding environ
 * entries of its name and being appended after them.
 */
#include "tools/ChildEnvironment.h"

#include <algorithm>
#include <string_view>

extern char** environ;

namespace tovrane {
namespace {

// An entry without '=' counts wholly as its name, since find then returns npos.
std::string_view NameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

}  // namespace

std::vector<char*> ChildEnvironment(const std::vector<std::string>& overrides) {
    std::vector<char*> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name = NameOf(*entry);
        // An overridden name therefore comes only from overrides.
        if (std::none_of(overrides.begin(), overrides.end(),
                         [&](const std::string& override) { return NameOf(override) == name; }))
            entries.push_back(*entry);
    }
    for (const std::string& override : overrides) entries.push_back(const_cast<char*>(override.c_str()));
    entries.push_back(nullptr);
    return entries;
}

}  // namespace tovrane
