#pragma once

#include <string>
#include <string_view>
#include <vector>

// What some editors write before the first line of a UTF-8 file.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Bytes as a reader can see them: printable ASCII and printable UTF-8 as they
// are; a backslash and a double quote escaped; tab, carriage return and line
// feed as \t, \r and \n; every other byte (control bytes, invalid UTF-8, and
// the invisible characters that reorder or hide text) as \xHH.
std::string escaped(std::string_view bytes);

// The same between double quotes.
std::string quoted(std::string_view bytes);

// A path as an editor opens it: as escaped(), but backslashes and double
// quotes are left as they are.
std::string shownPath(std::string_view bytes);

// The number of the first control byte of text (below 0x20, or DEL), counted
// from 1, or 0 when there is none.
size_t firstControlByte(std::string_view text);

// Whether text begins with start.
bool startsWith(std::string_view text, std::string_view start);

// Whether text is valid UTF-8.
bool validUtf8(std::string_view text);

// How text starts, read as UTF-8 decoders read it (the WHATWG and Unicode
// rule of maximal subparts): a whole valid sequence, the longest start of a
// sequence that the next byte breaks (or a byte that starts none), each of
// which decoders replace with one U+FFFD, or the start of a sequence that
// the text ends in.
enum class Utf8Unit { whole, broken, unfinished };
Utf8Unit firstUnit(std::string_view text, size_t& length);

// Text as UTF-8 decoders give it: each broken or unfinished sequence
// replaced by U+FFFD.
std::string replacedUtf8(std::string_view text);

// Counts the characters of UTF-8 text handed to it byte by byte, as decoders
// count them: a valid sequence is one character, and so is each part that
// firstUnit calls broken or unfinished.
class CharacterCounter {
public:
    void add(char byte);
    size_t count() const { return counted + (pending.empty() ? 0 : 1); }

private:
    size_t counted = 0;
    std::string pending;  // the start of a sequence, at most three bytes
};

// The number of single-byte insertions, deletions, substitutions and swaps
// of neighbours that turn one text into the other, or limit + 1 when it is
// more than limit.
size_t editDistance(std::string_view a, std::string_view b, size_t limit);

// How far a name may be from another to be suggested for it.
size_t suggestionLimit(std::string_view name);

// The candidate closest to name within suggestionLimit(name), or "" when none
// is that close; the first of equally close ones. Candidates are handed to it
// one by one, so that only the best so far is kept.
class ClosestName {
public:
    explicit ClosestName(std::string_view target);
    void consider(std::string_view candidate);
    const std::string& best() const { return closest; }

private:
    std::string name, closest;
    size_t limit;
    int counts[256] = {};  // of each byte value in name
};
