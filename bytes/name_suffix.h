#pragma once
// Whether a file name ends in a suffix, letters in either case: the kind of
// file a name is (".pmp", ".MP4"), for the engine and MP4Box. ASCII only,
// whatever the locale. Standard library only.

#include <string_view>

namespace bytes {

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// suffix in lower case: ".mp4".
inline bool ends_with_no_case(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i)
        if (ascii_lower(tail[i]) != suffix[i]) return false;
    return true;
}

}  // namespace bytes
