#pragma once
// Texts a user reads, in the installed language, as UTF-8 bytes beside the
// byte strings of paths.

#include <string>
#include <vector>

namespace tovrane {

// The translation of text in context (text marked with QT_TRANSLATE_NOOP, or
// QT_TRANSLATE_N_NOOP when n counts something: %n becomes n); text itself
// when no translator has one.
std::string Translated(const char* context, const char* text, int n = -1);

// text with each %1 ... %9 replaced by the argument of that number, in one
// pass: bytes of an argument (a path holding "%2") are never replaced again.
std::string Filled(const std::string& text, const std::vector<std::string>& arguments);

}  // namespace tovrane
