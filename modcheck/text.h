#pragma once

#include <string>
#include <string_view>

// Bytes as a reader can see them: printable ASCII as it is, a backslash and
// a double quote escaped, tab, carriage return and line feed as \t, \r and
// \n, every other byte as \xHH.
std::string escaped(std::string_view bytes);

// The same between double quotes.
std::string quoted(std::string_view bytes);

// The number of single-byte insertions, deletions, substitutions and swaps
// of neighbours that turn one text into the other.
size_t editDistance(std::string_view a, std::string_view b);
