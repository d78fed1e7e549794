#include "file_io.h"

namespace quorvil {

namespace {
constexpr size_t STREAM_BUFFER = 256 * 1024;
}

FileSource::FileSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) return;
    std::setvbuf(file_, nullptr, _IOFBF, STREAM_BUFFER);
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

size_t FileSource::read(void* data, size_t size) {
    return size == 0 ? 0 : std::fread(data, 1, size, file_);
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
