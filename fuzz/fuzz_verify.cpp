// libFuzzer target: the check of an MP4 against its PMP source. The input
// is a PMP file and an MP4 file: a 4-byte little-endian length, the PMP's
// bytes, then the MP4's. Both are checked with audio kept and encoded again,
// in one pass and in three stretches at once, which must agree.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "compare.h"
#include "pmp.h"

namespace {

// A file in memory with a path the check can open.
struct MemoryFile {
    int fd = memfd_create("fuzz", MFD_CLOEXEC);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    bool hold(const uint8_t* data, size_t size) {
        return ftruncate(fd, 0) == 0 && (size == 0 || pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile pmp, mp4;
    if (size < 4) return 0;
    const uint32_t pmp_size = quorvil::pmp::rd32(data);
    if (pmp_size > size - 4) return 0;
    if (!pmp.hold(data + 4, pmp_size) || !mp4.hold(data + 4 + pmp_size, size - 4 - pmp_size)) return 0;
    for (const mp4check::Audio audio : {mp4check::Audio::Kept, mp4check::Audio::EncodedAgain}) {
        const mp4check::Verdict one = mp4check::compare_with_source(pmp.path, mp4.path, audio, 1);
        const mp4check::Verdict apart = mp4check::compare_with_source(pmp.path, mp4.path, audio, 3);
        if (one.outcome != apart.outcome || one.difference != apart.difference ||
            one.silent_frames != apart.silent_frames)
            __builtin_trap();
    }
    return 0;
}
