/*
 * Measures and cuts UTF-8 text by terminal columns. Characters splits the text into characters,
 * each with its byte length and width. It decodes under a C.UTF-8 locale set for the calling
 * thread only. The three public functions sum, cut or elide over that list, so a cut always falls
 * between whole characters.
 */
#include "Columns.h"

#include <cwchar>
#include <locale.h>
#include <vector>

namespace {

const std::string ELLIPSIS = "…";
constexpr int ELLIPSIS_COLUMNS = 2;

// The rules of UTF-8, whatever the program's own locale.
locale_t Utf8Locale() {
    // Created once. Where the system has no C.UTF-8 locale this is zero, and the text is decoded
    // under the thread's current locale instead.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

struct TCharacter {
    size_t Length;  // bytes
    int Columns;
};

// The characters of text, in order.
std::vector<TCharacter> Characters(const std::string& text) {
    const locale_t utf8 = Utf8Locale();
    // uselocale changes only this thread's locale, so other threads keep theirs; the previous one
    // is restored before returning.
    const locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(0);
    std::vector<TCharacter> characters;
    std::mbstate_t state{};
    for (size_t i = 0; i < text.size();) {
        wchar_t c = 0;
        size_t length = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
        int width = 1;
        // mbrtowc gives 0 for a NUL, and (size_t)-1 or -2 for an invalid or incomplete sequence,
        // both larger than the bytes left; a control byte below 0x20 then takes no column.
        if (length == 0 || length > text.size() - i) {
            // No UTF-8 here (or a NUL): one byte, one column.
            length = 1;
            // After a failed conversion the shift state is undefined, so decoding starts again
            // from the initial state.
            state = std::mbstate_t{};
            if (static_cast<unsigned char>(text[i]) < 0x20) width = 0;
        } else if (text.compare(i, length, ELLIPSIS) == 0) {
            width = ELLIPSIS_COLUMNS;
        } else {
            width = wcwidth(c);
            // wcwidth gives -1 for characters it cannot print: those below 0x80 (control
            // characters and DEL) take 0 columns, the others 1.
            if (width < 0) width = static_cast<unsigned>(c) < 0x80 ? 0 : 1;
        }
        characters.push_back({length, width});
        i += length;
    }
    if (utf8) uselocale(previous);
    return characters;
}

}  // namespace

int ColumnsOf(const std::string& text) {
    int columns = 0;
    for (const TCharacter& c : Characters(text)) columns += c.Columns;
    return columns;
}

std::string CutToColumns(const std::string& text, int columns) {
    int used = 0;
    size_t bytes = 0;
    for (const TCharacter& c : Characters(text)) {
        if (used + c.Columns > columns) break;
        used += c.Columns;
        bytes += c.Length;
    }
    return text.substr(0, bytes);
}

std::string ElideMiddle(const std::string& text, int columns) {
    const std::vector<TCharacter> characters = Characters(text);
    int total = 0;
    for (const TCharacter& c : characters) total += c.Columns;
    if (total <= columns) return text;
    // The start takes the odd column; the end as much as is left.
    const int room = columns - ELLIPSIS_COLUMNS;
    if (room < 0) return CutToColumns(text, columns);
    size_t front = 0, frontBytes = 0;
    int frontColumns = 0;
    // With room 7, the start may take up to (7+1)/2 = 4 columns, and the end whatever remains of
    // the 7.
    while (front < characters.size() && frontColumns + characters[front].Columns <= (room + 1) / 2) {
        frontColumns += characters[front].Columns;
        frontBytes += characters[front++].Length;
    }
    size_t back = characters.size(), backBytes = 0;
    int backColumns = 0;
    while (back > front && frontColumns + backColumns + characters[back - 1].Columns <= room) {
        backColumns += characters[back - 1].Columns;
        backBytes += characters[--back].Length;
    }
    return text.substr(0, frontBytes) + ELLIPSIS + text.substr(text.size() - backBytes);
}
