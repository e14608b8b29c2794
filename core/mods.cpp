#include "mods.h"

#include <cctype>
#include <string>

#include "input.h"
#include "node.h"

namespace {

// The pair at positions start and start + 1 of the word; positions past its
// end count as the end of the text.
bool convertPair(const std::string& word, size_t start, int& value) {
    if (start >= word.size()) return false;
    size_t length = word.size() - start < 2 ? word.size() - start : 2;
    return readHexPair(word.data() + start, length, value);
}

}  // namespace

bool readHexPair(const char* text, size_t length, int& value) {
    if (length > 2) length = 2;
    size_t i = 0;
    while (i < length && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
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
    std::string word, current;
    word.reserve(WORD_LIMIT);
    ModFileLine line;
    line.number = 1;
    UnendedText unended;
    size_t wordColumn = 1;  // where the word being gathered started
    int c;
    // Only this thread reads the file, so the byte needs no lock of its own.
    while ((c = getc_unlocked(file)) != EOF) {
        if (c == '\n') {
            for (int i = 0; i < 3; ++i) line.converted[i] = convertPair(word, 1 + 2 * i, line.colour[i]);
            line.name = current;
            line.token = word;
            line.tokenColumn = wordColumn;
            handle(line);
            word.clear();
            ++line.number;
            line.length = 0;
            line.spaces = 0;
            line.nameColumn = 0;
            line.start[0] = line.start[1] = 0;
            line.longWord = false;
            wordColumn = 1;
            unended.clear();
            continue;
        }
        ++line.length;
        if (line.length <= 2) line.start[line.length - 1] = static_cast<char>(c);
        unended.add(c);
        if (c == ' ') {
            current = word;
            word.clear();
            ++line.spaces;
            line.nameColumn = wordColumn;
            wordColumn = line.length + 1;
        } else if (c != '\0') {
            if (word.size() < WORD_LIMIT)
                word += static_cast<char>(c);
            else
                line.longWord = true;
        }
    }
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
    readModFile(file.get(), [&](const ModFileLine& line) {
        fullName.resize(prefix);
        fullName += line.name;
        Node::create(fullName, line.colour[0], line.colour[1], line.colour[2]);
    });
    warnIfCutShort(file.get(), path);
}
