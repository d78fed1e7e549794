#pragma once
// The split of one PMP file into a raw H.264 file and one file per audio stream.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sink.h"

namespace quorvil {

class Source {
public:
    virtual ~Source() = default;
    // Reads the next `size` bytes into `data`; false when fewer remain.
    virtual bool read(void* data, size_t size) = 0;
    // Makes room for packets of up to `size` bytes; false when memory is short.
    virtual bool reserve(size_t size) = 0;
    // The next `size` bytes (at most the reserved size), valid until the next
    // call; nullptr when fewer remain.
    virtual const uint8_t* take(size_t size) = 0;
    // Passes over the next `size` bytes unread; false when fewer remain.
    virtual bool skip(uint64_t size) = 0;
    // Size in bytes of the whole input (0 when unknown).
    virtual uint64_t size() const = 0;
};

// The output files of one run.
class Outputs {
public:
    virtual ~Outputs() = default;
    // Creates (or replaces) the named file; nullptr when it cannot be created.
    virtual Sink* open(const std::string& name) = 0;
    // Closes every file in the order opened; false when any pending write failed.
    virtual bool close_all() = 0;
    // Closes and deletes every file this run created.
    virtual void discard_all() = 0;
};

using Printer = std::function<void(std::string_view)>;

// Splits `in` into outputs named after `path`; reports only through `print`.
void split(Source& in, const std::string& path, Outputs& out, const Printer& print);

}  // namespace quorvil
