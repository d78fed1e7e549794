/*
 * Builds AVIOContexts over an open file descriptor. A heap Descriptor holding the fd and a private
 * offset is the opaque pointer given to the read, write and seek callbacks. These use positioned
 * I/O at that offset, not the descriptor's shared file position. The deleter frees the Descriptor,
 * the I/O buffer and the context together, so contexts must be released through
 * DescriptorIoDeleter; the fd itself is never closed here.
 */
#include "descriptor_io.h"

#include <cerrno>
#include <cstdint>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "read_at.h"

namespace outside {
namespace {

constexpr int BUFFER_SIZE = 1 << 16;

struct Descriptor {
    int fd;
    // Each context starts at offset 0, whatever the descriptor's own position is.
    int64_t position = 0;
};

int read_packet(void* opaque, uint8_t* buffer, int size) {
    Descriptor& file = *static_cast<Descriptor*>(opaque);
    const ssize_t got = bytes::read_at(file.fd, buffer, static_cast<size_t>(size), static_cast<uint64_t>(file.position));
    if (got < 0)
        return AVERROR(errno);
    // A read of zero bytes is end of file; a short read simply returns fewer bytes.
    if (got == 0)
        return AVERROR_EOF;
    file.position += got;
    return static_cast<int>(got);
}

int write_packet(void* opaque, uint8_t* buffer, int size) {
    Descriptor& file = *static_cast<Descriptor*>(opaque);
    int done = 0;
    while (done < size) {
        // Loops because pwrite may write only part of the buffer; an interrupted call is retried.
        const ssize_t put = pwrite(file.fd, buffer + done, static_cast<size_t>(size - done), file.position);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return AVERROR(errno);
        file.position += put;
        done += static_cast<int>(put);
    }
    return done;
}

int64_t seek(void* opaque, int64_t offset, int whence) {
    Descriptor& file = *static_cast<Descriptor*>(opaque);
    struct stat status {};
    // fstat is needed only for a size query or SEEK_END; the AVSEEK_FORCE flag is masked off and
    // otherwise ignored.
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE || whence == SEEK_END) {
        if (fstat(file.fd, &status) != 0)
            return AVERROR(errno);
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE)
            return status.st_size;
    }
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += file.position;
        break;
    case SEEK_END:
        // With offset -4 on a 100-byte file, the new position is 96.
        offset += status.st_size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // A position past the end is allowed; only a negative one is refused.
    if (offset < 0)
        return AVERROR(EINVAL);
    file.position = offset;
    return offset;
}

DescriptorIo open_descriptor(int fd, bool writing) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(BUFFER_SIZE));
    auto* file = new (std::nothrow) Descriptor{fd};
    // A context is attempted only when both allocations succeeded. A writing context gets no read
    // callback and a reading one no write callback.
    AVIOContext* context = buffer && file ? avio_alloc_context(buffer, BUFFER_SIZE, writing ? 1 : 0, file,
                                                               writing ? nullptr : read_packet,
                                                               writing ? write_packet : nullptr, seek)
                                          : nullptr;
    // Frees whichever of the buffer and the Descriptor was allocated; av_free and delete both
    // accept null.
    if (!context) {
        av_free(buffer);
        delete file;
        throw std::bad_alloc();
    }
    return DescriptorIo(context);
}

}  // namespace

void DescriptorIoDeleter::operator()(AVIOContext* context) const {
    delete static_cast<Descriptor*>(context->opaque);
    // Frees the context's current buffer, which FFmpeg may have replaced since open_descriptor
    // allocated one.
    av_freep(&context->buffer);
    avio_context_free(&context);
}

DescriptorIo open_descriptor_for_writing(int fd) {
    return open_descriptor(fd, true);
}

DescriptorIo open_descriptor_for_reading(int fd) {
    return open_descriptor(fd, false);
}

}  // namespace outside
