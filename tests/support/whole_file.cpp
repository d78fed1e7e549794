/*
 * Writes a file's whole content in binary, replacing what was there; success is the stream's state
 * after the flush, and the byte overload writes the same bytes as chars.
 */
#include "whole_file.h"

namespace testfile {

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace testfile
