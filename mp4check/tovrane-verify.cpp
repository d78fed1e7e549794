// tovrane-verify: checks an MP4 frame by frame against the PMP file it was
// made from, as Quorvil reads that file.
//
//   tovrane-verify [--audio-encoded] SOURCE.pmp MP4
//
// Exit status: 0 identical; 1 different, the first difference on standard
// output; 2 a usage error; 3 the source is no PMP file Quorvil takes; 4 the
// MP4 cannot be opened; 5 out of memory.

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "compare.h"

namespace {

enum Status { IDENTICAL = 0, DIFFERENT = 1, USAGE = 2, NO_SOURCE = 3, NO_MP4 = 4, NO_MEMORY = 5 };

int usage() {
    std::fputs("usage: tovrane-verify [--audio-encoded] SOURCE.pmp MP4\n", stderr);
    return USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    mp4check::Audio audio = mp4check::Audio::Kept;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--audio-encoded") == 0) {
        audio = mp4check::Audio::EncodedAgain;
        ++first;
    }
    if (argc - first != 2 || argv[first][0] == '-') return usage();
    try {
        const mp4check::Verdict verdict = mp4check::compare_with_source(argv[first], argv[first + 1], audio);
        switch (verdict.outcome) {
        case mp4check::Verdict::Outcome::Identical: return IDENTICAL;
        case mp4check::Verdict::Outcome::Different:
            std::printf("%s\n", verdict.difference.c_str());
            return DIFFERENT;
        case mp4check::Verdict::Outcome::SourceUnreadable:
            std::fprintf(stderr, "tovrane-verify: %s: not a PMP file with packets to read\n", argv[first]);
            return NO_SOURCE;
        case mp4check::Verdict::Outcome::Mp4Unreadable:
            std::fprintf(stderr, "tovrane-verify: %s: cannot be opened\n", argv[first + 1]);
            return NO_MP4;
        }
    } catch (const std::bad_alloc&) {
        std::fputs("tovrane-verify: out of memory\n", stderr);
        return NO_MEMORY;
    }
    return DIFFERENT;
}
