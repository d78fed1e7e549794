#pragma once
// A folder tree of the kind users drop: PMP files in two levels with names in
// either case, beside files, folders and links that are not PMP files.

#include <filesystem>
#include <string>
#include <vector>

namespace testproc {

struct PmpTree {
    std::filesystem::path folder;   // root / "tree"
    std::vector<std::string> pmps;  // the regular PMP files below it, full paths in byte order
};

// Builds root/tree (and root/elsewhere, which a link inside the tree leads to):
//   A.PMP B2.pmp b.pmp sub.pmp z.pmp é.pmp  notes.txt clip.mp4
//   sub/c.Pmp  sub/deeper/d.pmp  sub/readme  empty/
//   pipe.pmp (a FIFO), link.pmp -> b.pmp, inside -> ../elsewhere (holds o.pmp)
// Every file holds the text content.
PmpTree MakePmpTree(const std::filesystem::path& root, const std::string& content);

}  // namespace testproc
