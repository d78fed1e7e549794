#pragma once
// Split input and outputs backed by files.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "split.h"

namespace quorvil {

// Opens `path` for reading without blocking on a FIFO or a device, and only
// when it is a regular file, its size in `size`; -1 otherwise.
int open_regular_file(const std::string& path, uint64_t& size);

class FileSource : public Source {
public:
    // How far past a packet reads go by default.
    static constexpr size_t READ_AHEAD = 512 * 1024;
    // Only a regular file is opened (never waiting on a FIFO or a device);
    // check ok() after construction.
    explicit FileSource(const std::string& path, size_t read_ahead = READ_AHEAD);
    ~FileSource() override;
    bool ok() const { return file_ != nullptr; }
    bool read(void* data, size_t size) override;
    bool reserve(size_t size) override;
    const uint8_t* take(size_t size) override;
    bool skip(uint64_t size) override;
    uint64_t size() const override { return size_; }

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    size_t read_ahead_;
    // Read-ahead: packets are handed out in place from here. Left
    // uninitialised: a read fills what is used.
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// Each output is created anew: what stood at its name is removed first, and
// a link planted there is never written through.
class FileOutputs : public Outputs {
public:
    ~FileOutputs() override;
    Sink* open(const std::string& name) override;
    bool close_all() override;
    void discard_all() override;

private:
    struct File : Sink {
        std::string name;
        std::FILE* file = nullptr;
        std::unique_ptr<char[]> buffer;
        bool write(const void* data, size_t size) override;
        bool close();
    };
    std::vector<std::unique_ptr<File>> files_;
};

}  // namespace quorvil
