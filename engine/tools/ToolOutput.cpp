/*
 * Holds a tool's standard output in an anonymous memory file and reads back its first line.
 */
#include "tools/ToolOutput.h"

#include <cerrno>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace tovrane {
namespace {

constexpr size_t MOST_READ = 4096;

}  // namespace

TToolOutput::TToolOutput() : fd_(memfd_create("tool-output", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
}

TToolOutput::~TToolOutput() { close(fd_); }

std::string TToolOutput::FirstLine() const {
    std::string text(MOST_READ, '\0');
    size_t got = 0;
    while (got < text.size()) {
        // pread from offset got, because the tool's writes left the shared file offset at the end.
        const ssize_t n = pread(fd_, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    // With no newline in the 4096 bytes read, find gives npos and every byte read is returned.
    return text.substr(0, text.find('\n'));
}

}  // namespace tovrane
