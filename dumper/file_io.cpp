/*
 * Backs the split's Source and Outputs with files, using POSIX descriptors wrapped in stdio
 * streams. FileSource reads a regular file through its own buffer. reserve sizes that buffer once
 * the largest packet is known, take hands out packets in place from it, and read and skip use
 * buffered bytes before they touch the stream. FileOutputs creates each output anew with a private
 * stdio buffer. close_all and discard_all end all of them, and discard_all also removes the files.
 */
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace quorvil {

namespace {
constexpr size_t STREAM_BUFFER = 128 * 1024;

}  // namespace

int open_regular_file(const std::string& path, uint64_t& size) {
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; it is cleared once the file
    // proves regular, so later reads block normally.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    // The size bounds every allocation.
    size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return fd;
}

namespace {

// Creates `name` anew: whatever stands at the name is unlinked first (a
// folder stays and makes the creation fail), and the new file is created
// exclusively, so a link planted at the name is never followed.
int create_anew(const std::string& name) {
    ::unlink(name.c_str());
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

}  // namespace

FileSource::FileSource(const std::string& path, size_t read_ahead) : read_ahead_(read_ahead) {
    const int fd = open_regular_file(path, size_);
    if (fd < 0) return;
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return;
    }
    // This class buffers itself.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

FileSource::~FileSource() {
    if (file_) std::fclose(file_);
}

bool FileSource::read(void* data, size_t size) {
    // Buffered bytes are served first and only the remainder comes from the stream, so reads and
    // takes can be mixed without skipping data.
    const size_t buffered = std::min(size, end_ - begin_);
    if (buffered) std::memcpy(data, buffer_.get() + begin_, buffered);
    begin_ += buffered;
    const size_t rest = size - buffered;
    return rest == 0 || std::fread(static_cast<uint8_t*>(data) + buffered, 1, rest, file_) == rest;
}

bool FileSource::reserve(size_t size) {
    // Room to read ahead, but never more than the file holds.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size + read_ahead_, std::max<uint64_t>(size, size_)));
    // The buffer never shrinks, so a capacity that is already large enough is kept.
    if (capacity_ >= wanted) return true;
    try {
        std::unique_ptr<uint8_t[]> larger = std::make_unique_for_overwrite<uint8_t[]>(wanted);
        // Unconsumed bytes move to the front of the new buffer, so growing loses nothing that was
        // read ahead.
        if (end_ > begin_) std::memcpy(larger.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        buffer_ = std::move(larger);
        capacity_ = wanted;
    } catch (const std::bad_alloc&) {
        // On failure the old buffer and its positions are left untouched.
        return false;
    }
    return true;
}

const uint8_t* FileSource::take(size_t size) {
    if (end_ - begin_ < size) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        // The refill fills all free capacity and reads ahead past this packet; near the end of the
        // file it gets fewer bytes, and nullptr results when size is still not reached. A size
        // above capacity_ also gives nullptr, so reserve must come first.
        end_ += std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
        if (end_ < size) return nullptr;
    }
    // The pointer stays valid only until the next take or reserve, because either may move or
    // replace the buffer.
    const uint8_t* at = buffer_.get() + begin_;
    begin_ += size;
    return at;
}

bool FileSource::skip(uint64_t size) {
    const size_t buffered = static_cast<size_t>(std::min<uint64_t>(size, end_ - begin_));
    begin_ += buffered;
    const uint64_t rest = size - buffered;
    if (rest == 0) return true;
    const off_t at = ::ftello(file_);
    // The rest of the skip is bounded by the file size from the current position, so no skip seeks
    // past the end.
    return at >= 0 && rest <= size_ - static_cast<uint64_t>(at) &&
           ::fseeko(file_, static_cast<off_t>(rest), SEEK_CUR) == 0;
}

bool FileOutputs::File::write(const void* data, size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

bool FileOutputs::File::close() {
    if (!file) return true;
    // A stream error left by an earlier write makes close report failure even when fclose
    // succeeds; the file is closed either way.
    const bool ok = !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    // Once file is null, a second close is a no-op that returns true.
    file = nullptr;
    return ok && closed;
}

FileOutputs::~FileOutputs() { close_all(); }

Sink* FileOutputs::open(const std::string& name) {
    auto f = std::make_unique<File>();
    f->name = name;
    const int fd = create_anew(name);
    if (fd < 0) return nullptr;
    f->file = ::fdopen(fd, "wb");
    if (!f->file) {
        ::close(fd);
        ::unlink(name.c_str());
        return nullptr;
    }
    // The buffer is owned next to the stream and outlives it; setvbuf comes right after fdopen,
    // before any write.
    f->buffer.reset(new char[STREAM_BUFFER]);
    std::setvbuf(f->file, f->buffer.get(), _IOFBF, STREAM_BUFFER);
    files_.push_back(std::move(f));
    return files_.back().get();
}

bool FileOutputs::close_all() {
    bool ok = true;
    // close() runs before the && so every file is closed even after one has failed.
    for (auto& f : files_) ok = f->close() && ok;
    return ok;
}

void FileOutputs::discard_all() {
    for (auto& f : files_) {
        f->close();
        // Errors from close and remove are ignored. Because the list is emptied, the destructor's
        // close_all finds nothing left to do.
        std::remove(f->name.c_str());
    }
    files_.clear();
}

}  // namespace quorvil
