#pragma once
// A window onto a file read in large blocks: the bytes at a position and a
// few kilobytes after it, without holding the whole file. Positions only
// move forward.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace outside {

class FileWindow {
public:
    // Throws ToolError if PATH cannot be opened.
    explicit FileWindow(const std::string& path);
    ~FileWindow();
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    // The bytes from POSITION on: at least WANT of them, fewer only where
    // the file ends. Valid until the next call. Bytes before POSITION are
    // given up. Throws ToolError on a read error.
    std::span<const uint8_t> view(uint64_t position, size_t want);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    uint64_t base_ = 0;   // file position of buffer_[0]
    size_t filled_ = 0;   // bytes of buffer_ read
    bool ended_ = false;  // the file ends at base_ + filled_
};

}  // namespace outside
