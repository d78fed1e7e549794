/*
 * Gives the split an in-memory Source and Outputs. MemorySource hands out a fixed byte range
 * through a cursor, and MemoryOutputs keeps each opened sink's bytes in a map by name.
 */
#pragma once
// Split input and outputs held in memory.

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "split.h"

namespace quorvil {

class MemorySource : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool read(void* out, size_t n) override {
        const uint8_t* bytes = take(n);
        if (bytes && n) std::memcpy(out, bytes, n);
        return bytes != nullptr;
    }
    bool reserve(size_t) override { return true; }
    const uint8_t* take(size_t n) override {
        // Written as n > size_ - at_ so a huge n cannot overflow; a short read moves the cursor to
        // the end, so every later read fails too.
        if (n > size_ - at_) {
            at_ = size_;
            return nullptr;
        }
        const uint8_t* bytes = data_ + at_;
        at_ += n;
        return bytes;
    }
    // n == 0 succeeds even when data_ is null, since take(0) then returns null.
    bool skip(uint64_t n) override { return take(n) != nullptr || n == 0; }
    uint64_t size() const override { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class MemoryOutputs : public Outputs {
public:
    struct File : Sink {
        std::string bytes;
        bool write(const void* data, size_t size) override {
            bytes.append(static_cast<const char*>(data), size);
            return true;
        }
    };
    Sink* open(const std::string& name) override {
        auto& f = files[name];
        // Opening a name again replaces its earlier File, and those bytes are lost.
        f = std::make_unique<File>();
        return f.get();
    }
    bool close_all() override { return true; }
    void discard_all() override { files.clear(); }

    std::map<std::string, std::unique_ptr<File>> files;
};

}  // namespace quorvil
