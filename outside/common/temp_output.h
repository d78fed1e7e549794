#pragma once
// An output file that appears under its name only when complete: written
// under a temporary name in the same folder, renamed onto the name by
// commit(), removed when dropped without commit. A signal that ends the
// tool (SIGINT, SIGTERM, SIGHUP) removes it too.

#include <string>

namespace outside {

class TempOutput {
public:
    // Creates the temporary file; throws ToolError if the folder cannot hold it.
    explicit TempOutput(const std::string& final_path);
    ~TempOutput();
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;

    const std::string& path() const { return temp_path_; }
    // Moves the finished file onto the final name; throws ToolError on failure.
    void commit();

private:
    std::string final_path_;
    std::string temp_path_;
    bool committed_ = false;
};

}  // namespace outside
