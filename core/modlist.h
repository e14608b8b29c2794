#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string_view>

#include "line_helpers.h"

// Where the programs find the list of mods to load, in load order.
const char* const MOD_LIST_PATH = "game/mods";

// The longest mod name whose path "mods/<name>" still fits in 99 characters.
const size_t MOD_NAME_LIMIT = 94;

// One newline-ended line of game/mods. The name views the reader's buffer
// and lasts until the handler returns.
struct ModListLine {
    int number = 0;         // counted from 1
    std::string_view name;  // every byte of the line but NUL bytes, at most MOD_NAME_LIMIT
    size_t length = 0;      // bytes before the line feed, NUL bytes included
    bool tooLong = false;   // the line held more than MOD_NAME_LIMIT of them
};

// Why the programs do not open the listed mod, or null when they do: a name
// that is too long, or one that would not name a file directly inside mods/.
const char* modNameRefusal(const ModListLine& line);

using ModListHandler = std::function<void(const ModListLine&)>;

// Reads a mod list to its end, one byte at a time, handing every
// newline-ended line to the handler.
UnendedText readModList(FILE* list, const ModListHandler& handle);
