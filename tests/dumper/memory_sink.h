#pragma once
// A Sink that collects what is written, or refuses every write.

#include <cstdint>
#include <vector>

#include "sink.h"

struct MemorySink : quorvil::Sink {
    std::vector<uint8_t> bytes;
    bool fail = false;
    bool write(const void* data, size_t size) override {
        if (fail) return false;
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }
};
