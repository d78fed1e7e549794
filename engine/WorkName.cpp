#include "WorkName.h"

#include <QCryptographicHash>
#include <QByteArray>

#include <filesystem>
#include <system_error>

#include "FileTests.h"
#include "Paths.h"
#include "work_files.h"

namespace tovrane {
namespace {

const char* const SHORT_PREFIX = "tovrane-";
// Hex digits of the hash kept: 128 bits.
constexpr qsizetype HASH_DIGITS = 32;

// The longest file name among P's work files and its lock.
size_t LongestWorkName(const std::string& P) {
    return FileNamePart(P).size() + quorvil::work_files::longest_suffix();
}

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

std::string WorkBase(const std::string& P, const std::string& outputDir) {
    if (!outputDir.empty()) return InFolder(outputDir, HashedName(WholePath(P)));
    if (LongestWorkName(P) <= LONGEST_NAME) return P;
    const std::string name = FileNamePart(P);
    return P.substr(0, P.size() - name.size()) + HashedName(name);
}

TWorkLink::TWorkLink(const std::string& P, const std::string& workBase, TWorkPlace place,
                     const std::function<bool()>& stop) {
    if (place == TWorkPlace::BesideInput) MakeBeside(P, workBase);
    else MakeInOutputFolder(P, workBase, stop);
}

void TWorkLink::MakeBeside(const std::string& P, const std::string& workBase) {
    name_ = P;
    if (workBase == P) return;
    RemoveFile(workBase);
    // Relative, as the link lies beside its input.
    if (MakeLink(FileNamePart(P), workBase) != TLinkMade::Made) return;
    name_ = workBase;
    made_ = true;
}

void TWorkLink::MakeInOutputFolder(const std::string& P, const std::string& workBase,
                                   const std::function<bool()>& stop) {
    const TLinkMade link = MakeLink(WholePath(P), workBase);
    made_ = link == TLinkMade::Made || (link == TLinkMade::Unsupported && CopyToNewFile(P, workBase, stop));
    if (made_) name_ = workBase;
}

TWorkLink::~TWorkLink() {
    if (made_) RemoveFile(name_);
}

}  // namespace tovrane
