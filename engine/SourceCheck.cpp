#include "SourceCheck.h"

#include <algorithm>
#include <unistd.h>

#include "SourceFile.h"
#include "pmp.h"
#include "pmp_rules.h"

namespace tovrane {
namespace {

namespace pmp = quorvil::pmp;

constexpr size_t INDEX_BLOCK_ENTRIES = 4096;

// Counts the packets of the index at fd that lie whole in a file of fileSize
// bytes, by the split's own rule.
void CountWholePackets(int fd, uint64_t fileSize, TSourceCheck& check) {
    pmp::WholePackets packets(check.FrameCount, fileSize);
    bool more = !packets.incomplete();
    unsigned char block[4 * INDEX_BLOCK_ENTRIES];
    for (uint32_t first = 0; more && first < check.FrameCount; first += INDEX_BLOCK_ENTRIES) {
        const size_t entries = std::min<uint64_t>(INDEX_BLOCK_ENTRIES, check.FrameCount - first);
        if (!ReadAt(fd, pmp::HEADER_SIZE + 4 * uint64_t(first), block, 4 * entries)) {
            // The file shrank while it was read.
            check.Incomplete = true;
            break;
        }
        for (size_t i = 0; more && i < entries; ++i) more = packets.take(pmp::rd32(block + 4 * i));
    }
    check.WholePackets = packets.count();
    check.Incomplete = check.Incomplete || packets.incomplete();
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
    } else if (!pmp::is_pmp_avc(header)) {
        check.Problem = TSourceProblem::Unsupported;
    } else {
        check.FrameCount = pmp::rd32(header + pmp::OFF_FRAME_COUNT);
        if (check.FrameCount > 0) CountWholePackets(fd, fileSize, check);
    }
    close(fd);
    return check;
}

}  // namespace tovrane
