#pragma once
// The name the work files of an input are named after: the input itself, a
// short name in the same folder that stands for it when a work name would be
// too long for the file system, or a name in an output folder.

#include <functional>
#include <string>

namespace tovrane {

// Longest file name the file system takes, in bytes.
inline constexpr size_t LONGEST_NAME = 255;

// Whether the file-name part of path fits in LONGEST_NAME bytes.
bool NameFits(const std::string& path);

// Beside the input (outputDir empty): P when every work name of P fits;
// otherwise P's folder + "tovrane-" + a hash of P's whole file name.
// In an output folder: outputDir + "/tovrane-" + a hash of P's whole path,
// so that inputs of one name from two folders never share their work files.
// Two runs of one input share the name, two inputs never do.
std::string WorkBase(const std::string& P, const std::string& outputDir = "");

enum class TWorkPlace { BesideInput, OutputFolder };

// The name the tools are given for P while it is converted, removed again
// when it ends.
// BesideInput: WorkBase(P), made a symbolic link to P when it is not P
// itself (replacing whatever link or file an earlier run left there); P when
// no such link can be made.
// OutputFolder: workBase made a symbolic link to P's whole path, or, where
// that folder holds no links, a copy of P (given up once stop() is true);
// either only where nothing has that name. Name() is empty when neither
// could be made.
class TWorkLink {
public:
    TWorkLink(const std::string& P, const std::string& workBase, TWorkPlace place = TWorkPlace::BesideInput,
              const std::function<bool()>& stop = [] { return false; });
    ~TWorkLink();
    TWorkLink(const TWorkLink&) = delete;
    TWorkLink& operator=(const TWorkLink&) = delete;

    const std::string& Name() const { return name_; }

private:
    void MakeBeside(const std::string& P, const std::string& workBase);
    void MakeInOutputFolder(const std::string& P, const std::string& workBase, const std::function<bool()>& stop);

    std::string name_;
    bool made_ = false;
};

}  // namespace tovrane
