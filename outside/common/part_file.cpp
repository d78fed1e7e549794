#include "part_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "tool_error.h"

namespace outside {
namespace {

// The file a signal handler removes; one per process is enough.
char g_pending_path[4096];

void remove_pending_and_die(int signal_number) {
    if (g_pending_path[0] != '\0')
        unlink(g_pending_path);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void watch_signals(const std::string& path) {
    if (path.size() >= sizeof g_pending_path)
        return;
    std::memcpy(g_pending_path, path.c_str(), path.size() + 1);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal_number, remove_pending_and_die);
}

void unwatch_signals() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal_number, SIG_DFL);
    g_pending_path[0] = '\0';
}

}  // namespace

PartFile::PartFile(const std::string& final_path) : final_path_(final_path), part_path_(final_path + ".part") {
    // Read access too: moving the index to the front reads the media back.
    // The mode is 0666 less the umask, as for any new file.
    unlink(part_path_.c_str());
    // Watched before it exists, so no signal can leave it behind.
    watch_signals(part_path_);
    fd_ = open(part_path_.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        unwatch_signals();
        throw ToolError("cannot create " + quoted(part_path_) + ": " + std::strerror(error));
    }
}

PartFile::~PartFile() {
    if (fd_ >= 0)
        close(fd_);
    if (committed_)
        return;
    unwatch_signals();
    unlink(part_path_.c_str());
}

void PartFile::commit() {
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0)
        throw ToolError("cannot write " + quoted(final_path_) + ": " + std::strerror(errno));
    if (std::rename(part_path_.c_str(), final_path_.c_str()) != 0)
        throw ToolError("cannot write " + quoted(final_path_) + ": " + std::strerror(errno));
    committed_ = true;
    unwatch_signals();
}

}  // namespace outside
