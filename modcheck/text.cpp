#include "text.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Characters that print nothing or change how the text around them reads:
// C1 controls, marks and controls of writing direction, zero-width ones,
// separators of lines and paragraphs, the byte order mark.
bool invisible(unsigned long code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0xAD || code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF ||
           (code >= 0xFFF9 && code <= 0xFFFB) || (code >= 0xE0000 && code <= 0xE007F);
}

// The code point of a whole valid sequence, as firstUnit found it.
unsigned long codePoint(std::string_view unit) {
    const unsigned char lead = static_cast<unsigned char>(unit[0]);
    unsigned long code = unit.size() == 1 ? lead : lead & (0x7F >> unit.size());
    for (size_t i = 1; i < unit.size(); ++i) code = code << 6 | (static_cast<unsigned char>(unit[i]) & 0x3F);
    return code;
}

// The length of the printable character at the start of text, or 0.
size_t printableLength(std::string_view text) {
    const unsigned char byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) return byte >= 0x20 && byte < 0x7F ? 1 : 0;
    size_t length;
    if (firstUnit(text, length) != Utf8Unit::whole) return 0;
    return invisible(codePoint(text.substr(0, length))) ? 0 : length;
}

// A path keeps its backslashes and quotes, so that it opens as it is.
std::string escape(std::string_view bytes, bool path) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (!path && (c == '\\' || c == '"')) {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (size_t length = printableLength(bytes.substr(i))) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        } else {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        }
        ++i;
    }
    return out;
}

}  // namespace

std::string escaped(std::string_view bytes) { return escape(bytes, false); }

std::string quoted(std::string_view bytes) { return "\"" + escaped(bytes) + "\""; }

std::string shownPath(std::string_view bytes) { return escape(bytes, true); }

size_t firstControlByte(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return i + 1;
    }
    return 0;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

bool validUtf8(std::string_view text) {
    for (size_t i = 0, length; i < text.size(); i += length)
        if (firstUnit(text.substr(i), length) != Utf8Unit::whole) return false;
    return true;
}

Utf8Unit firstUnit(std::string_view text, size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    length = 1;
    if (lead < 0x80) return Utf8Unit::whole;
    size_t needed;
    unsigned char low = 0x80, high = 0xBF;  // for the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return Utf8Unit::broken;
    }
    for (; length < needed; ++length) {
        if (length == text.size()) return Utf8Unit::unfinished;
        const unsigned char next = static_cast<unsigned char>(text[length]);
        if (next < (length == 1 ? low : 0x80) || next > (length == 1 ? high : 0xBF)) return Utf8Unit::broken;
    }
    return Utf8Unit::whole;
}

std::string replacedUtf8(std::string_view text) {
    std::string out;
    for (size_t i = 0, length; i < text.size(); i += length)
        if (firstUnit(text.substr(i), length) == Utf8Unit::whole)
            out.append(text.substr(i, length));
        else
            out += "\xEF\xBF\xBD";
    return out;
}

void CharacterCounter::add(char byte) {
    pending += byte;
    size_t length;
    while (!pending.empty() && firstUnit(pending, length) != Utf8Unit::unfinished) {
        ++counted;
        pending.erase(0, length);
    }
}

size_t editDistance(std::string_view a, std::string_view b, size_t limit) {
    const size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    const size_t over = limit + 1;
    if (gap > limit) return over;
    // Three rows of the table suffice for the swap of neighbours, and only
    // the cells within limit of the diagonal can stay within it.
    std::vector<size_t> before(b.size() + 1, over), previous(b.size() + 1, over), current(b.size() + 1, over);
    for (size_t j = 0; j <= b.size() && j <= limit; ++j) previous[j] = j;
    size_t previousLeast = 0;
    for (size_t i = 1; i <= a.size(); ++i) {
        const size_t low = i > limit ? i - limit : 1, high = std::min(b.size(), i + limit);
        current[low - 1] = low == 1 && i <= limit ? i : over;
        size_t rowLeast = current[low - 1];
        for (size_t j = low; j <= high; ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost, over});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
            rowLeast = std::min(rowLeast, current[j]);
        }
        if (high < b.size()) current[high + 1] = over;
        // Two rows above the limit: no later row can come back under it.
        if (rowLeast > limit && previousLeast > limit) return over;
        previousLeast = rowLeast;
        before.swap(previous);
        previous.swap(current);
    }
    return std::min(previous[b.size()], over);
}

// Past a few edits a suggestion is a guess.
size_t suggestionLimit(std::string_view name) { return std::min<size_t>(8, std::max<size_t>(2, name.size() / 3)); }

ClosestName::ClosestName(std::string_view target) : name(target), limit(suggestionLimit(target)) {
    for (char c : target) ++counts[static_cast<unsigned char>(c)];
}

void ClosestName::consider(std::string_view candidate) {
    // Each edit changes the counts of at most two byte values, by one each:
    // a cheap bound that spares most candidates the table.
    int differences[256];
    std::copy(std::begin(counts), std::end(counts), differences);
    for (char c : candidate) --differences[static_cast<unsigned char>(c)];
    size_t apart = 0;
    for (int difference : differences) apart += static_cast<size_t>(difference < 0 ? -difference : difference);
    if ((apart + 1) / 2 > limit) return;
    size_t distance = editDistance(name, candidate, limit);
    if (distance <= limit && candidate != name) {
        closest = std::string(candidate);
        limit = distance - 1;
    }
}
