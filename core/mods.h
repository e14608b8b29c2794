#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "line_helpers.h"

// The most bytes of a word that a mod file's reader keeps; later ones are
// dropped.
const size_t WORD_LIMIT = 99;

// Converts the first `length` characters of text (at most two are read) as
// the scanf format "%x" does: leading white space skipped, one optional sign,
// then hexadecimal digits. Returns false, leaving value alone, when no digit
// is there to convert.
bool readHexPair(const char* text, size_t length, int& value);

// What the reading rules make of one newline-ended line of a mod file. The
// views point into the reader's buffers and last until the handler returns.
struct ModFileLine {
    int number = 0;             // counted from 1
    size_t length = 0;          // bytes before the line feed, NUL bytes included
    int spaces = 0;             // spaces on the line
    std::string_view name;      // the node's own name: the last word a space ended,
                                // on this line or on an earlier one
    std::string_view token;     // the word before the line feed (at most WORD_LIMIT bytes),
                                // where the colour is read
    size_t nameColumn = 0;      // where the name starts on this line, counted in bytes
                                // from 1; 0 when an earlier line set it
    size_t tokenColumn = 1;     // where the token starts, counted in bytes from 1
    char start[2] = {0, 0};     // the line's first two bytes, 0 past its end
    int colour[3] = {0, 0, 0};  // red, green and blue after this line
    bool converted[3] = {};     // which of them a pair of this line converted
    bool longWord = false;      // a word of this line had more than WORD_LIMIT bytes
};

using ModLineHandler = std::function<void(const ModFileLine&)>;

// Reads a mod file to its end by the reading rules, one byte at a time,
// handing every newline-ended line to the handler.
UnendedText readModFile(FILE* file, const ModLineHandler& handle);

// The file of the mod of that name, as the programs open it: mods/<name>.
std::string modPath(std::string_view name);

// Registers one node for every newline-ended line of the file mods/<mod>.
void parseFile(const char* mod);
