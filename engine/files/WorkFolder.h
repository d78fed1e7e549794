#pragma once
// The private folder a conversion keeps its work files in, made in the
// folder its MP4 goes to: mode 0700, the user's, reached only through its
// descriptor. No other user can create, replace or link a name in it, nor
// swap the folder itself for another under the tools' feet.

#include <cstdint>
#include <string>
#include <vector>

namespace tovrane {

// ".NAME.tovrane-XXXXXX" for an input named NAME, NAME cut (at a character's
// start) so that the whole fits in a file name.
std::string WorkFolderTemplate(const std::string& inputName);

// Whether name has the form mkdtemp gives WorkFolderTemplate.
bool IsWorkFolderName(const std::string& name);

class TWorkFolder {
public:
    // Makes the folder in parent with mkdtemp and takes its lock; Made() is
    // false when either fails.
    TWorkFolder(const std::string& parent, const std::string& inputName);
    // Removes every file in it, its lock, then the folder, under the name it
    // has by then.
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    bool Made() const { return fd_ >= 0; }
    // The tools' working folder; every name below is relative to it.
    int Descriptor() const { return fd_; }
    // For a look from outside only (tests, logs): it may have been renamed.
    const std::string& Path() const { return path_; }

    // Removes the work files in it: regular files and links, never their
    // targets; the lock stays.
    void DeleteWorkFiles() const;
    // Moves name onto target in one rename, which replaces what target names
    // (a link planted there, never its target); false when that fails.
    bool MoveOut(const std::string& name, const std::string& target) const;

private:
    std::string path_;
    std::string name_;
    int parentFd_ = -1;
    int fd_ = -1;
    int lockFd_ = -1;
};

// Removes, through descriptors, the private folders in folder that a killed
// program left: a name of their form, a directory of this user (mode 0700
// outside FAT and exFAT) that holds its lock, which nothing holds; or, with
// no lock yet, one made more than an hour ago. Nothing where the file
// system takes no locks; a folder that fills again is left for later.
void RemoveLeftWorkFolders(const std::string& folder);

}  // namespace tovrane
