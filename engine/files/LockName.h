#pragma once
// The name of the lock that lets one process at a time convert an input into
// one folder, and the file system's limit on a name.

#include <string>

namespace tovrane {

// Longest file name the file system takes, in bytes.
inline constexpr size_t LONGEST_NAME = 255;

// Whether the file-name part of path fits in LONGEST_NAME bytes.
bool NameFits(const std::string& path);

// Beside the input (outputDir empty): P + ".lock" where that fits, otherwise
// P's folder + "tovrane-" + a hash of P's file name + ".lock".
// In an output folder: outputDir + "/tovrane-" + a hash of P's whole path +
// ".lock", so that inputs of one name from two folders never share it.
// Two runs of one input share the name, two inputs never do.
std::string InputLockPath(const std::string& P, const std::string& outputDir = "");

}  // namespace tovrane
