#include "files/LockName.h"

#include <QCryptographicHash>
#include <QByteArray>

#include <filesystem>
#include <system_error>

#include "files/Paths.h"

namespace tovrane {
namespace {

const char* const SHORT_PREFIX = "tovrane-";
// Hex digits of the hash kept: 128 bits.
constexpr qsizetype HASH_DIGITS = 32;

// "tovrane-" and a hash of text.
std::string HashedName(const std::string& text) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(HASH_DIGITS);
    return SHORT_PREFIX + hash.toStdString();
}

// P from the root, its folder without links, "." or "..", so that one input
// named two ways is one path; P itself where the folder cannot be resolved.
std::string WholePath(const std::string& P) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(FolderPart(P), error);
    if (error) return P;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(absolute, error);
    return InFolder((error ? absolute : folder).string(), FileNamePart(P));
}

}  // namespace

bool NameFits(const std::string& path) { return FileNamePart(path).size() <= LONGEST_NAME; }

std::string InputLockPath(const std::string& P, const std::string& outputDir) {
    if (!outputDir.empty()) return LockPath(InFolder(outputDir, HashedName(WholePath(P))));
    if (NameFits(LockPath(P))) return LockPath(P);
    const std::string name = FileNamePart(P);
    return LockPath(P.substr(0, P.size() - name.size()) + HashedName(name));
}

}  // namespace tovrane
