#pragma once
// The columns a character takes in a terminal, from the Unicode width table
// in char_width_table.inc: 0 for combining marks, joiners and other
// characters drawn over their neighbour, 2 for East Asian wide characters and
// emoji shown as pictures, 1 for the rest.

namespace cli {

int CharWidth(char32_t c);

// The Unicode version the table was made from.
const char* CharWidthUnicodeVersion();

} // namespace cli
