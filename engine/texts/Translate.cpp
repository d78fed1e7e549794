/*
 * Wraps Qt's translator so callers get UTF-8 std::string, and fills numbered placeholders in one
 * left-to-right scan.
 */
#include "texts/Translate.h"

#include <QCoreApplication>

namespace tovrane {

std::string Translated(const char* context, const char* text, int n) {
    return QCoreApplication::translate(context, text, nullptr, n).toStdString();
}

std::string Filled(const std::string& text, const std::vector<std::string>& arguments) {
    std::string filled;
    for (size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const size_t number = static_cast<size_t>(next - '0');
        // A placeholder is replaced only when its number has an argument: with two arguments "%3"
        // stays as written, and a final "%" stays because next is then NUL.
        if (text[i] == '%' && next >= '1' && next <= '9' && number <= arguments.size()) {
            filled += arguments[number - 1];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

}  // namespace tovrane
