#pragma once
// The batch a list of dropped or named paths stands for.

#include <string>
#include <vector>

namespace tovrane {

// Each folder among paths (also one named through a link) is replaced, at its
// place, by the regular files below it, subfolders included, whose names end in
// ".pmp" in any letter case, sorted by the bytes of their paths; links inside
// are not followed. A folder of the tree that cannot be listed stands for
// itself, in that order, so that it fails in the batch instead of vanishing.
// Every other path is kept as given, also one no system call takes whole (empty,
// or with a NUL byte): it is never looked at here, and fails in the batch.
// A path that names a file met before (the same device and inode, so also
// through a link) is dropped; so is a path to nothing met before (after
// removing "." parts and repeated "/"). So is one that names a file of known
// (the files of a batch these join).
std::vector<std::string> ExpandFileList(const std::vector<std::string>& paths,
                                        const std::vector<std::string>& known = {});

}  // namespace tovrane
