#pragma once

#include <string>

// The names of files written aside: a prefix ending in TEMPORARY_MARK and six
// letters or digits, a pattern that no person picks by chance and that says
// whose they are.
const char* const TEMPORARY_MARK = ".fernwickvale-tmp.";

// The prefix of the names that stand for NAME while it is written aside:
// ".NAME.fernwickvale-tmp.", NAME cut short to leave room for the suffix.
std::string temporaryPrefix(const std::string& name);

// prefix and a fresh suffix that no other file beside it is likely to have;
// callers retry on a clash. It draws nothing from rand, whose sequence makes
// the world.
std::string temporaryName(const std::string& prefix);

// Whether text is exactly such a suffix.
bool isTemporarySuffix(const char* text);
