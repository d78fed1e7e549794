#pragma once
// An output file that appears under its name only when complete: written as
// NAME.part in the same folder, renamed onto NAME by commit(), removed when
// dropped without commit. A signal that ends the tool (SIGINT, SIGTERM,
// SIGHUP) removes it too; a tool killed outright leaves NAME.part, which
// whoever ran it removes by that fixed name.

#include <string>

namespace outside {

class PartFile {
public:
    // Creates NAME.part anew: whatever has that name (a file, a link) is
    // removed first, and the file is created exclusively, never through a
    // link. Throws ToolError if it cannot be created.
    explicit PartFile(const std::string& final_path);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const std::string& path() const { return part_path_; }
    // Open for reading and writing; owned by this object.
    int descriptor() const { return fd_; }
    // Closes the file and moves it onto the final name; throws ToolError on failure.
    void commit();

private:
    std::string final_path_;
    std::string part_path_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace outside
