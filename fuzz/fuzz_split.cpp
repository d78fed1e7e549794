// libFuzzer target: the whole split of one PMP file held in memory.

#include <cstdint>
#include <string_view>

#include "memory_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quorvil::MemorySource in(data, size);
    quorvil::MemoryOutputs out;
    quorvil::split(in, "in.pmp", out, [](std::string_view) {});
    return 0;
}
