#pragma once
// Starts one tool and waits for it to end.

#include <string>
#include <vector>

namespace tovrane {

// Starts program with arguments (an argument vector, no shell), stdin from
// /dev/null and output discarded, in the current folder, and waits for it in
// 100 ms slices; between slices the calling thread's own events are handled,
// and once the application is terminating the wait is given up, the child
// left running. False only when the program cannot be started.
bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace tovrane
