#pragma once
// Reading and writing whole files, as text or as bytes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testfile {

// The whole file as a std::string or a std::vector<uint8_t>; nullopt when it
// cannot be read.
template <typename Bytes = std::string>
std::optional<Bytes> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    try {
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        // The file buffer throws on a failed read, as of a /proc file whose process has gone.
        return std::nullopt;
    }
}

// Makes the file hold exactly these bytes; false on failure.
bool write_file(const std::filesystem::path& path, std::string_view bytes);
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace testfile
