#pragma once
// Display columns of UTF-8 text on a terminal.

#include <string>

// The longest start of text that takes at most columns terminal columns (a
// wide character, such as a Chinese one, takes two), never cut inside a
// character. Bytes that are no UTF-8 take a column each.
std::string CutToColumns(const std::string& text, int columns);
