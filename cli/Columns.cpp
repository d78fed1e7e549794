#include "Columns.h"

#include <cwchar>
#include <locale.h>

namespace {

// The rules of UTF-8, whatever the program's own locale.
locale_t Utf8Locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

std::string CutToColumns(const std::string& text, int columns) {
    const locale_t utf8 = Utf8Locale();
    const locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(0);
    std::mbstate_t state{};
    int used = 0;
    size_t i = 0;
    while (i < text.size()) {
        wchar_t c = 0;
        size_t length = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        int width = 1;
        if (length == 0 || length > text.size() - i) {
            // No UTF-8 here (or a NUL): one byte, one column.
            length = 1;
            state = std::mbstate_t{};
            if (static_cast<unsigned char>(text[i]) < 0x20) width = 0;
        } else {
            width = wcwidth(c);
            if (width < 0) width = static_cast<unsigned>(c) < 0x80 ? 0 : 1;
        }
        if (used + width > columns) break;
        used += width;
        i += length;
    }
    if (utf8) uselocale(previous);
    return text.substr(0, i);
}
