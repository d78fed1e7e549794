#include "file_io.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quorvil {

namespace {
constexpr size_t STREAM_BUFFER = 128 * 1024;
constexpr size_t READ_AHEAD = 512 * 1024;
}  // namespace

FileSource::FileSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) return;
    // This class buffers itself.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // The size bounds every allocation; unknown counts as empty.
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        const long end = std::ftell(file_);
        if (end > 0) size_ = static_cast<uint64_t>(end);
    }
    if (std::fseek(file_, 0, SEEK_SET) != 0) size_ = 0;
}

FileSource::~FileSource() {
    if (file_) std::fclose(file_);
}

bool FileSource::read(void* data, size_t size) {
    const size_t buffered = std::min(size, end_ - begin_);
    if (buffered) std::memcpy(data, buffer_.data() + begin_, buffered);
    begin_ += buffered;
    const size_t rest = size - buffered;
    return rest == 0 || std::fread(static_cast<uint8_t*>(data) + buffered, 1, rest, file_) == rest;
}

bool FileSource::reserve(size_t size) {
    // Room to read ahead, but never more than the file holds.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size + READ_AHEAD, std::max<uint64_t>(size, size_)));
    try {
        if (buffer_.size() < wanted) buffer_.resize(wanted);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const uint8_t* FileSource::take(size_t size) {
    if (end_ - begin_ < size) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        end_ += std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        if (end_ < size) return nullptr;
    }
    const uint8_t* at = buffer_.data() + begin_;
    begin_ += size;
    return at;
}

bool FileOutputs::File::write(const void* data, size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

bool FileOutputs::File::close() {
    if (!file) return true;
    const bool ok = !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    return ok && closed;
}

FileOutputs::~FileOutputs() { close_all(); }

Sink* FileOutputs::open(const std::string& name) {
    auto f = std::make_unique<File>();
    f->name = name;
    f->file = std::fopen(name.c_str(), "wb");
    if (!f->file) return nullptr;
    f->buffer.reset(new char[STREAM_BUFFER]);
    std::setvbuf(f->file, f->buffer.get(), _IOFBF, STREAM_BUFFER);
    files_.push_back(std::move(f));
    return files_.back().get();
}

bool FileOutputs::close_all() {
    bool ok = true;
    for (auto& f : files_) ok = f->close() && ok;
    return ok;
}

void FileOutputs::discard_all() {
    for (auto& f : files_) {
        f->close();
        std::remove(f->name.c_str());
    }
    files_.clear();
}

}  // namespace quorvil
