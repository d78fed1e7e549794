#include "WorkName.h"

#include <QCryptographicHash>
#include <QByteArray>

#include <algorithm>
#include <unistd.h>

#include "FileTests.h"
#include "Paths.h"

namespace tovrane {
namespace {

const char* const SHORT_PREFIX = "tovrane-";
// Hex digits of the hash kept: 128 bits.
constexpr qsizetype HASH_DIGITS = 32;

// The longest file name among P's work files.
size_t LongestWorkName(const std::string& P) {
    size_t longest = 0;
    for (const std::string& name : {PartPath(MuxPath(P)), PartPath(StreamPath(P, 9, "m4a")), LockPath(P)})
        longest = std::max(longest, FileNamePart(name).size());
    return longest;
}

}  // namespace

bool NameFits(const std::string& path) { return FileNamePart(path).size() <= LONGEST_NAME; }

std::string WorkBase(const std::string& P) {
    if (LongestWorkName(P) <= LONGEST_NAME) return P;
    const std::string name = FileNamePart(P);
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray(name.data(), static_cast<qsizetype>(name.size())),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(HASH_DIGITS);
    return P.substr(0, P.size() - name.size()) + SHORT_PREFIX + hash.toStdString();
}

TWorkLink::TWorkLink(const std::string& P, const std::string& workBase) : name_(P) {
    if (workBase == P) return;
    RemoveFile(workBase);
    // Relative, as the link lies beside its input.
    if (symlink(FileNamePart(P).c_str(), workBase.c_str()) != 0) return;
    name_ = workBase;
    linked_ = true;
}

TWorkLink::~TWorkLink() {
    if (linked_) RemoveFile(name_);
}

}  // namespace tovrane
