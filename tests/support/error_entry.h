#pragma once
// The entry a failed file gets in the report: "[" + path + "]" CR message CR.
// tovrane-cli prints each CR as a line end: lineEnd "\n". Text is std::string
// or QString.

#include <type_traits>

template <class Text>
Text ErrorEntry(const Text& path, const std::type_identity_t<Text>& message, const char* lineEnd = "\r") {
    return Text("[") + path + "]" + lineEnd + message + lineEnd;
}

// For tovrane-cli's output.
template <class Text>
Text PrintedEntry(const Text& path, const std::type_identity_t<Text>& message) {
    return ErrorEntry(path, message, "\n");
}
