#include "mods.h"

#include <string>

#include "input.h"
#include "node.h"

namespace {

// A word of at most WORD_LIMIT bytes in a buffer of its own, which the
// reader adds to once a byte.
struct Word {
    char bytes[WORD_LIMIT];
    size_t size = 0;

    std::string_view view() const { return std::string_view(bytes, size); }
};

// White space as isspace sees it in the "C" locale, the one the programs
// run in (none of them sets another), without a call per byte.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The pair at positions start and start + 1 of the word; positions past its
// end count as the end of the text.
bool convertPair(std::string_view word, size_t start, int& value) {
    if (start >= word.size()) return false;
    size_t length = word.size() - start < 2 ? word.size() - start : 2;
    return readHexPair(word.data() + start, length, value);
}

}  // namespace

bool readHexPair(const char* text, size_t length, int& value) {
    if (length > 2) length = 2;
    size_t i = 0;
    while (i < length && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= length || hexDigit(static_cast<unsigned char>(text[i])) < 0) return false;
    int converted = 0;
    for (; i < length && hexDigit(static_cast<unsigned char>(text[i])) >= 0; ++i)
        converted = converted * 16 + hexDigit(static_cast<unsigned char>(text[i]));
    value = negative ? -converted : converted;
    return true;
}

UnendedText readModFile(FILE* file, const ModLineHandler& handle) {
    Word word, current;
    ModFileLine line;
    line.number = 1;
    UnendedText unended;
    size_t length = 0;      // bytes of the line so far
    size_t wordColumn = 1;  // where the word being gathered started
    int c;
    // Only this thread reads the file, so the byte needs no lock of its own.
    while ((c = getc_unlocked(file)) != EOF) {
        if (c == '\n') {
            for (int i = 0; i < 3; ++i) line.converted[i] = convertPair(word.view(), 1 + 2 * i, line.colour[i]);
            line.length = length;
            line.name = current.view();
            line.token = word.view();
            line.tokenColumn = wordColumn;
            handle(line);
            word.size = 0;
            ++line.number;
            length = 0;
            line.spaces = 0;
            line.nameColumn = 0;
            line.start[0] = line.start[1] = 0;
            line.longWord = false;
            wordColumn = 1;
            unended.clear();
            continue;
        }
        ++length;
        if (length <= 2) line.start[length - 1] = static_cast<char>(c);
        unended.add(c);
        if (c == ' ') {
            current = word;
            word.size = 0;
            ++line.spaces;
            line.nameColumn = wordColumn;
            wordColumn = length + 1;
        } else if (c != '\0') {
            if (word.size < WORD_LIMIT)
                word.bytes[word.size++] = static_cast<char>(c);
            else
                line.longWord = true;
        }
    }
    unended.readError = readEndError(file);
    return unended;
}

std::string modPath(std::string_view name) {
    std::string path = "mods/";
    path += name;
    return path;
}

void parseFile(const char* mod) {
    const std::string path = modPath(mod);
    InputStream file = openInput(path);
    if (file == nullptr) return;
    std::string fullName = std::string(mod) + ":";
    const size_t prefix = fullName.size();
    UnendedText end = readModFile(file.get(), [&](const ModFileLine& line) {
        fullName.resize(prefix);
        fullName += line.name;
        Node::create(fullName, line.colour[0], line.colour[1], line.colour[2]);
    });
    warnIfCutShort(end.readError, path);
}
