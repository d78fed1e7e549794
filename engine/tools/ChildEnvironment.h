#pragma once
// The environment a tool starts with: this process's own, with some entries set over it.

#include <string>
#include <vector>

namespace tovrane {

// environ without the names OVERRIDES set, then OVERRIDES ("NAME=VALUE"),
// null-terminated for posix_spawn; valid while OVERRIDES and environ are unchanged.
std::vector<char*> ChildEnvironment(const std::vector<std::string>& overrides);

}  // namespace tovrane
