#pragma once
// Processes found by their command lines or their parent in /proc.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testproc {

// A process has an argument (argv[0] too) that equals `argument` unless that
// is empty and begins with `prefix`; unless `program` is empty, argv[0]
// names that file; and unless `cwd` is empty, the path of its working
// folder begins with `cwd` (a tool runs in its conversion's work folder,
// FOLDER/.NAME.tovrane-XXXXXX).
struct ProcessMatch {
    std::string argument = {};
    std::string prefix = {};
    std::string program = {};
    std::string cwd = {};
};

std::vector<pid_t> processes_with(const ProcessMatch& match);

// The same, once processes just killed have had a second to go: a killed
// orphan (a tool's own child) can outlive the tool's reaping by a moment.
std::vector<pid_t> processes_left_with(const ProcessMatch& match);

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent);

// Whether the process runs no more: stopped, gone, or a shell that was
// starting a command when its group stopped, and waits (in state D) for its
// vforked child, stopped before its exec.
bool stopped_or_gone(pid_t pid);

// The process's state letter in /proc (R, S, T for stopped, Z...); 0 once it is gone.
char state_of(pid_t pid);

// Whether the process has ended: gone, or a zombie its parent has not reaped yet.
bool has_ended(pid_t pid);

}  // namespace testproc
