#pragma once
// The name the work files of an input are named after: the input itself, or,
// when a work name would be too long for the file system, a short name in
// the same folder that stands for it.

#include <string>

namespace tovrane {

// Longest file name the file system takes, in bytes.
inline constexpr size_t LONGEST_NAME = 255;

// Whether the file-name part of path fits in LONGEST_NAME bytes.
bool NameFits(const std::string& path);

// P when every work name of P fits; otherwise P's folder + "tovrane-" + a
// hash of P's whole file name, so that two runs of one input share a name
// and two inputs never do.
std::string WorkBase(const std::string& P);

// The name the tools are given for P while it is converted: WorkBase(P),
// made a symbolic link to P when it is not P itself (replacing whatever link
// or file an earlier run left there); P when no such link can be made.
// Removes the link again when it ends.
class TWorkLink {
public:
    TWorkLink(const std::string& P, const std::string& workBase);
    ~TWorkLink();
    TWorkLink(const TWorkLink&) = delete;
    TWorkLink& operator=(const TWorkLink&) = delete;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
    bool linked_ = false;
};

}  // namespace tovrane
