#pragma once
// What one tool writes to its standard output, kept in memory (no file name
// anyone could reach) for its caller to read once the tool has ended.

#include <string>

namespace tovrane {

class TToolOutput {
public:
    // An empty memory file; throws std::system_error when none can be made.
    TToolOutput();
    ~TToolOutput();
    TToolOutput(const TToolOutput&) = delete;
    TToolOutput& operator=(const TToolOutput&) = delete;

    // For RunAndWait's outputFd.
    int Descriptor() const { return fd_; }
    // The first line written, without its line end; at most 4 KiB of it.
    std::string FirstLine() const;

private:
    int fd_ = -1;
};

}  // namespace tovrane
