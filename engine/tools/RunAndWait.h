#pragma once
// Starts one tool and waits for it to end.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace tovrane {

class TToolPause;

// How a tool run ended.
struct TToolEnd {
    enum class TKind { Exited, Signalled, StillRunning };
    TKind Kind = TKind::StillRunning;
    int Code = 0;  // the exit status, or the number of the signal
};

// What becomes of a child that is still running when the application terminates.
enum class TOnTerminate {
    LeaveRunning,  // stop waiting, leave it running
    EndChild,      // SIGTERM to its process group, SIGKILL a second later, then reap it
};

// Whether the waiting thread handles its own events between slices.
enum class TEvents {
    Handle,  // the thread that owns the job
    Leave,   // a helper thread of it
};

// Starts program with arguments (an argument vector, no shell) in a process
// group of its own, stdin from /dev/null and output discarded (standard
// output to outputFd instead where it is not -1), in the folder
// open as workingFolder (the current folder when it is -1), and waits for it
// in 100 ms slices; between slices the calling thread's own events are
// handled (unless events says Leave), and once the
// application is terminating the wait is given up and the child treated as
// onTerminate says. Once *cancel is set the child is ended as by
// TOnTerminate::EndChild. eachSlice, when given, is called after every
// slice, the last one too (on the calling thread). end tells how the run
// ended. environment: "NAME=VALUE" entries set over the process's own for
// the child. pause, when given, holds the child's process group while it
// runs. False only when the program cannot be started. Any thread may call it.
bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments, TToolEnd& end,
                TOnTerminate onTerminate = TOnTerminate::LeaveRunning, TEvents events = TEvents::Handle,
                const std::atomic<bool>* cancel = nullptr, const std::function<void()>& eachSlice = {},
                const std::vector<std::string>& environment = {}, int workingFolder = -1, int outputFd = -1,
                TToolPause* pause = nullptr);

// The same, for a caller that needs only to know whether it started: the
// documented form of the runner (program and parameters); the pipeline uses
// the one above.
bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace tovrane
