#pragma once

#include <cstddef>

// Converts the first `length` characters of text (at most two are read) as
// the scanf format "%x" does: leading white space skipped, one optional sign,
// then hexadecimal digits. Returns false, leaving value alone, when no digit
// is there to convert.
bool readHexPair(const char* text, size_t length, int& value);

// Registers one node for every newline-ended line of the file mods/<mod>.
void parseFile(const char* mod);
