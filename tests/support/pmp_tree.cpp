#include "pmp_tree.h"

#include <stdexcept>
#include <sys/stat.h>

#include "whole_file.h"

namespace testproc {

namespace fs = std::filesystem;

PmpTree MakePmpTree(const fs::path& root, const std::string& content) {
    const fs::path tree = root / "tree";
    fs::create_directories(tree / "sub" / "deeper");
    fs::create_directories(tree / "empty");
    fs::create_directories(root / "elsewhere");
    const auto write = [&content](const fs::path& path) { testfile::write_file(path, content); };
    // Byte order differs from case-blind order (B2 before b), from a walk of
    // the tree (sub.pmp before sub/) and from signed-char order (z before é).
    const char* const PMPS[] = {"A.PMP", "B2.pmp", "b.pmp", "sub.pmp", "sub/c.Pmp", "sub/deeper/d.pmp",
                                "z.pmp", "é.pmp"};
    PmpTree made{tree, {}};
    for (const char* name : PMPS) {
        write(tree / name);
        made.pmps.push_back((tree / name).string());
    }
    for (const char* name : {"notes.txt", "clip.mp4", "sub/readme"}) write(tree / name);
    write(root / "elsewhere" / "o.pmp");
    if (mkfifo((tree / "pipe.pmp").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    fs::create_symlink("b.pmp", tree / "link.pmp");
    fs::create_directory_symlink("../elsewhere", tree / "inside");
    return made;
}

}  // namespace testproc
