/*
 * Gives an output file its final name only once it is complete. The constructor creates a hidden
 * temporary file next to the final path, closes it again and records its path for a process-wide
 * handler of SIGINT, SIGTERM and SIGHUP. The caller writes through path(). commit() then renames
 * the file onto the final path, or the destructor removes it. Only one pending path is held per
 * process, so a second object replaces the first one's entry.
 */
#include "temp_output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tool_error.h"

namespace outside {
namespace {

// The temporary file a signal handler removes; one per process is enough.
char g_pending_path[4096];

// The handler resets the signal to its default action and raises it again, so the process still
// ends by that signal once the file is gone.
void remove_pending_and_die(int signal_number) {
    if (g_pending_path[0] != '\0')
        unlink(g_pending_path);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void watch_signals(const std::string& path) {
    // A path too long for the buffer is not recorded, and a signal then leaves that file behind.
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

// For example "a/b/c" gives "a/b", "c" gives "." and "/c" gives "/".
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions a newly created file gets (0666 less the umask).
mode_t new_file_mode() {
    // The umask can only be read by setting it, so it is set to 0 and restored at once. A umask of
    // 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TempOutput::TempOutput(const std::string& final_path) : final_path_(final_path) {
    const std::string folder = folder_of(final_path);
    // Short enough for any name limit, whatever the length of the final name.
    const std::string name_part = name_of(final_path).substr(0, 200);
    // "out/x.m4a" gives "out/.x.m4a.XXXXXX", and mkstemp replaces the six X's.
    std::string pattern = folder + "/." + name_part + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw ToolError("cannot create a file in " + quoted(folder) + ": " + std::strerror(errno));
    // mkstemp creates the file with mode 0600, and this gives it the mode of an ordinary new file.
    fchmod(fd, new_file_mode());
    close(fd);
    temp_path_ = name.data();
    watch_signals(temp_path_);
}

TempOutput::~TempOutput() {
    if (committed_)
        return;
    unwatch_signals();
    std::remove(temp_path_.c_str());
}

// The handlers stay in place until the rename succeeds, so on failure the destructor still removes
// the temporary file.
void TempOutput::commit() {
    if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0)
        throw ToolError("cannot write " + quoted(final_path_) + ": " + std::strerror(errno));
    committed_ = true;
    unwatch_signals();
}

}  // namespace outside
