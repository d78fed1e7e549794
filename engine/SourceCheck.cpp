#include "SourceCheck.h"

#include <algorithm>
#include <unistd.h>

#include "SourceFile.h"
#include "pmp.h"

namespace tovrane {
namespace {

namespace pmp = quorvil::pmp;

constexpr size_t INDEX_BLOCK_ENTRIES = 4096;

bool IsPmpAvc(const unsigned char* header) {
    return pmp::rd32(header + pmp::OFF_MAGIC) == pmp::MAGIC && pmp::rd32(header + pmp::OFF_VERSION) == 1 &&
           pmp::rd32(header + pmp::OFF_VIDEO_FORMAT) == 1;
}

// Counts the packets of the index at fd that lie whole in a file of fileSize bytes.
void CountWholePackets(int fd, uint64_t fileSize, TSourceCheck& check) {
    const uint64_t indexEnd = pmp::HEADER_SIZE + 4 * uint64_t(check.FrameCount);
    if (indexEnd > fileSize) {
        check.Incomplete = true;
        return;
    }
    uint64_t packetsEnd = indexEnd;
    unsigned char block[4 * INDEX_BLOCK_ENTRIES];
    for (uint32_t first = 0; first < check.FrameCount; first += INDEX_BLOCK_ENTRIES) {
        const size_t entries = std::min<uint64_t>(INDEX_BLOCK_ENTRIES, check.FrameCount - first);
        if (!ReadAt(fd, pmp::HEADER_SIZE + 4 * uint64_t(first), block, 4 * entries)) {
            // The file shrank while it was read.
            check.Incomplete = true;
            return;
        }
        for (size_t i = 0; i < entries; ++i) {
            const uint32_t size = pmp::packet_size(pmp::rd32(block + 4 * i));
            if (size == 0) return;
            packetsEnd += size;
            if (packetsEnd > fileSize) {
                check.Incomplete = true;
                return;
            }
            ++check.WholePackets;
        }
    }
}

TSourceProblem ProblemOf(TOpenFailure failure) {
    switch (failure) {
        case TOpenFailure::None: break;
        case TOpenFailure::Missing: return TSourceProblem::Missing;
        case TOpenFailure::NotRegular: return TSourceProblem::NotRegular;
        case TOpenFailure::FolderUnreadable: return TSourceProblem::FolderUnreadable;
        case TOpenFailure::Unreadable: return TSourceProblem::Unreadable;
    }
    return TSourceProblem::None;
}

}  // namespace

TSourceCheck CheckSource(const std::string& P) {
    TSourceCheck check;
    // Every local path is a full one by now; what else comes is an address such as "https://...".
    if (!P.starts_with('/')) {
        check.Problem = TSourceProblem::NotLocal;
        return check;
    }
    uint64_t fileSize = 0;
    TOpenFailure failure = TOpenFailure::None;
    const int fd = OpenSourceFile(P, fileSize, failure);
    if (fd < 0) {
        check.Problem = ProblemOf(failure);
        return check;
    }
    unsigned char header[pmp::HEADER_SIZE];
    if (!ReadAt(fd, 0, header, sizeof header) || pmp::rd32(header + pmp::OFF_MAGIC) != pmp::MAGIC) {
        check.Problem = TSourceProblem::NotPmp;
    } else if (!IsPmpAvc(header)) {
        check.Problem = TSourceProblem::Unsupported;
    } else {
        check.FrameCount = pmp::rd32(header + pmp::OFF_FRAME_COUNT);
        check.Checked = check.FrameCount > 0;
        if (check.Checked) CountWholePackets(fd, fileSize, check);
    }
    close(fd);
    return check;
}

}  // namespace tovrane
