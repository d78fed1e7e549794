#pragma once
// The input of a test whose tools are fakes: a file the engine takes for a
// PMP file (a whole header of version 1 with H.264 video, AAC audio, no
// frames and no frame rate), which no fake tool reads.

#include <cstdint>
#include <string>
#include <string_view>

namespace testfile {

// The 56-byte header, then rest.
inline std::string FakePmp(std::string_view rest = "pmp input\n") {
    std::string bytes(56, '\0');
    const auto put = [&](size_t offset, uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(word >> (8 * i));
    };
    bytes.replace(0, 4, "pmpm");
    put(4, 1);   // version
    put(8, 1);   // H.264 video
    put(32, 1);  // AAC audio
    return bytes + std::string(rest);
}

}  // namespace testfile
