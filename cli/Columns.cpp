#include "Columns.h"

#include <clocale>
#include <cwchar>
#include <locale.h>

namespace {

// wcwidth() by the rules of UTF-8, whatever the program's own locale.
class TUtf8Widths {
public:
    TUtf8Widths() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}
    ~TUtf8Widths() {
        if (locale_) freelocale(locale_);
    }
    int Width(char32_t c) const {
        if (c < 0x80) return c >= 0x20 && c != 0x7f ? 1 : 0;
        if (!locale_) return 1;
        const locale_t previous = uselocale(locale_);
        const int width = wcwidth(static_cast<wchar_t>(c));
        uselocale(previous);
        return width < 0 ? 1 : width;
    }

private:
    locale_t locale_;
};

// The length of the UTF-8 character at text[i] and its code point; 1 and the byte itself when it is none.
size_t Decode(const std::string& text, size_t i, char32_t& c) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size()) length = 0;
    char32_t value = length == 1 ? lead : lead & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) {
            length = 0;
            break;
        }
        value = (value << 6) | (byte(i + k) & 0x3f);
    }
    if (length == 0) {
        c = lead;
        return 1;
    }
    c = value;
    return length;
}

}  // namespace

std::string CutToColumns(const std::string& text, int columns) {
    static const TUtf8Widths widths;
    int used = 0;
    size_t i = 0;
    while (i < text.size()) {
        char32_t c;
        const size_t length = Decode(text, i, c);
        const int width = widths.Width(c);
        if (used + width > columns) break;
        used += width;
        i += length;
    }
    return text.substr(0, i);
}
