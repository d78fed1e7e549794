#pragma once
// Display columns of UTF-8 text on a terminal.

#include <string>

// The columns text takes on a terminal: a wide character, such as a Chinese
// one, takes two, and so does "…" (two on terminals of East Asian fonts).
// Bytes that are no UTF-8 take a column each.
int ColumnsOf(const std::string& text);
// The longest start of text that takes at most columns terminal columns,
// never cut inside a character.
std::string CutToColumns(const std::string& text, int columns);
// text in at most columns columns: as it is where it fits, otherwise its
// start and its end with "…" between them.
std::string ElideMiddle(const std::string& text, int columns);
