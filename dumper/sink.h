#pragma once
// Where the writers put their bytes: a file, or memory for tests and fuzzing.

#include <cstddef>

namespace quorvil {

class Sink {
public:
    virtual ~Sink() = default;
    // False when the bytes could not be written.
    virtual bool write(const void* data, size_t size) = 0;
};

}  // namespace quorvil
