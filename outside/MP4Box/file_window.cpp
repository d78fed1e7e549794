/*
 * Serves views of a file from one growing buffer: each call keeps the bytes from the requested
 * position on, moves them to the buffer's start, and reads on until the wanted count is there or
 * the file ends.
 */
#include "file_window.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tool_error.h"

namespace outside {
namespace {

constexpr size_t READ_SIZE = 1 << 16;

}  // namespace

FileWindow::FileWindow(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        throw ToolError("cannot open " + quoted(path) + ": " + std::strerror(errno));
}

FileWindow::~FileWindow() {
    std::fclose(file_);
}

std::span<const uint8_t> FileWindow::view(uint64_t position, size_t want) {
    // A position past the buffered bytes needs a seek and an empty buffer.
    if (position > base_ + filled_) {
        // Past what was read: start again there.
        if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
            throw ToolError("cannot read " + quoted(path_) + ": " + std::strerror(errno));
        base_ = position;
        filled_ = 0;
        ended_ = false;
    }
    size_t offset = static_cast<size_t>(position - base_);
    // Here offset is at most filled_, so the subtraction cannot wrap. Once ended_, the short tail
    // is returned as it is.
    if (filled_ - offset < want && !ended_) {
        if (filled_ > offset)
            std::memmove(buffer_.data(), buffer_.data() + offset, filled_ - offset);
        filled_ -= offset;
        base_ = position;
        offset = 0;
        // The buffer grows to the request plus 64 KiB, so that one read also fills ahead.
        buffer_.resize(std::max(buffer_.size(), want + READ_SIZE));
        while (filled_ < want && !ended_) {
            const size_t got = std::fread(buffer_.data() + filled_, 1, buffer_.size() - filled_, file_);
            if (std::ferror(file_))
                throw ToolError("cannot read " + quoted(path_) + ": " + std::strerror(errno));
            filled_ += got;
            // A zero-byte read marks the end, and reads stop until a seek clears it.
            ended_ = got == 0;
        }
    }
    return {buffer_.data() + offset, filled_ - offset};
}

}  // namespace outside
