#pragma once
// FFmpeg I/O contexts on an open file descriptor, so that a muxer writes to
// the very file that was created, whatever its name is made to point at
// meanwhile. Each context keeps its own position (pread and pwrite).

#include "av_handles.h"

extern "C" {
#include <libavformat/avio.h>
}

namespace outside {

struct DescriptorIoDeleter {
    void operator()(AVIOContext* context) const;
};
using DescriptorIo = std::unique_ptr<AVIOContext, DescriptorIoDeleter>;

// A seekable context that writes to FD from offset 0. Write errors (EFBIG
// on a file-size limit, ENOSPC, ...) end up in the context's error field.
DescriptorIo open_descriptor_for_writing(int fd);
// A seekable context that reads FD from offset 0.
DescriptorIo open_descriptor_for_reading(int fd);

}  // namespace outside
