#include "files/FileList.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <utility>

#include "files/FileTests.h"
#include "files/Paths.h"

namespace tovrane {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
    struct stat info;
    return FitsSystemCalls(path) && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// path without "." parts, repeated "/" and a trailing "/". ".." stays: what
// it leads back to depends on the links before it.
std::string WithoutDotParts(const std::string& path) {
    std::string result = path.starts_with('/') ? "/" : "";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!result.empty() && !result.ends_with('/')) result += '/';
            result += part;
        }
        start = end + 1;
    }
    return result.empty() ? "." : result;
}

// What tells two paths apart: the device and inode of what they name, so a
// file reached through a link is the file itself; the path without "." parts
// where nothing is there.
using TIdentity = std::pair<std::pair<dev_t, ino_t>, std::string>;

TIdentity IdentityOf(const std::string& path) {
    struct stat info;
    if (FitsSystemCalls(path) && stat(path.c_str(), &info) == 0) return {{info.st_dev, info.st_ino}, {}};
    return {{0, 0}, WithoutDotParts(path)};
}

// Adds the PMP files below folder, and each folder of the tree that cannot be listed.
void CollectPmpFiles(const fs::path& folder, std::vector<std::string>& found) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::error_code statusError;
        // A link is neither followed into nor taken as a file.
        const fs::file_type type = entries->symlink_status(statusError).type();
        const fs::path& path = entries->path();
        if (type == fs::file_type::directory)
            CollectPmpFiles(path, found);
        else if (type == fs::file_type::regular && IsPmpName(path.filename()))
            found.push_back(path.string());
    }
    if (error) found.push_back(folder.string());
}

}  // namespace

std::vector<std::string> ExpandFileList(const std::vector<std::string>& paths, const std::vector<std::string>& known) {
    std::vector<std::string> expanded;
    std::set<TIdentity> seen;
    for (const std::string& path : known) seen.insert(IdentityOf(path));
    const auto add = [&](const std::string& path) {
        if (seen.insert(IdentityOf(path)).second) expanded.push_back(path);
    };
    for (const std::string& path : paths) {
        if (!IsFolder(path)) {
            add(path);
            continue;
        }
        std::vector<std::string> files;
        CollectPmpFiles(WithoutDotParts(path), files);
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) add(file);
    }
    return expanded;
}

}  // namespace tovrane
