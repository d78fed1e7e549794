#include "files/SourceCheck.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FileTests.h"
#include "files/Paths.h"
#include "files/SourceFile.h"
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
        if (!ReadAt(fd, pmp::index_end(first), block, 4 * entries)) {
            // The file shrank while it was read.
            check.Incomplete = true;
            break;
        }
        for (size_t i = 0; more && i < entries; ++i) more = packets.take(pmp::rd32(block + 4 * i));
    }
    check.WholePackets = packets.count();
    check.Incomplete = check.Incomplete || packets.incomplete();
}

// P opened as a source file; -1 with problem set when it cannot be. A name
// that is no regular file is never opened.
int OpenChecked(const std::string& P, uint64_t& size, TSourceProblem& problem) {
    struct stat info;
    if (stat(P.c_str(), &info) != 0) {
        // A folder on the way that may not be searched hides the file from this user.
        problem = errno == EACCES ? TSourceProblem::Unreadable : TSourceProblem::Missing;
        return -1;
    }
    if (S_ISDIR(info.st_mode)) {
        problem = FolderListable(P) ? TSourceProblem::NotRegular : TSourceProblem::FolderUnreadable;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = TSourceProblem::NotRegular;
        return -1;
    }
    const int fd = OpenSourceFile(P, size);
    if (fd >= 0) return fd;
    // Not readable by this user, or gone or swapped for something else since the look at it.
    if (stat(P.c_str(), &info) != 0) problem = TSourceProblem::Missing;
    else problem = S_ISREG(info.st_mode) ? TSourceProblem::Unreadable : TSourceProblem::NotRegular;
    return -1;
}

}  // namespace

TSourceCheck CheckSource(const std::string& P) {
    TSourceCheck check;
    // Cut at its NUL byte it would name another file: no file has that name.
    if (!P.empty() && !FitsSystemCalls(P)) {
        check.Problem = TSourceProblem::Missing;
        return check;
    }
    // Every local path is a full one by now; what else comes is an address such as "https://...".
    if (!P.starts_with('/')) {
        check.Problem = TSourceProblem::NotLocal;
        return check;
    }
    uint64_t fileSize = 0;
    const int fd = OpenChecked(P, fileSize, check.Problem);
    if (fd < 0) return check;
    const TPmpHeader header = ReadPmpHeader(fd);
    switch (header.verdict) {
        case TPmpHeader::TVerdict::Short:
        case TPmpHeader::TVerdict::NoMagic: check.Problem = TSourceProblem::NotPmp; break;
        case TPmpHeader::TVerdict::Unsupported: check.Problem = TSourceProblem::Unsupported; break;
        case TPmpHeader::TVerdict::Taken:
            check.FrameCount = header.frame_count;
            if (check.FrameCount > 0) CountWholePackets(fd, fileSize, check);
            break;
    }
    close(fd);
    return check;
}

}  // namespace tovrane
