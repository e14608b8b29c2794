#include "mods.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "input.h"
#include "node.h"

namespace {

// The most characters kept between two separators; later ones are dropped.
const size_t WORD_LIMIT = 99;

// The pair at positions start and start + 1 of the word; positions past its
// end count as the end of the text.
void convertPair(const char* word, size_t length, size_t start, int& value) {
    if (start < length) readHexPair(word + start, length - start < 2 ? length - start : 2, value);
}

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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

void parseFile(const char* mod) {
    FILE* file = openInput(std::string("mods/") + mod);
    if (file == nullptr) return;
    char word[WORD_LIMIT + 1] = {};
    size_t length = 0;
    std::string current;
    // Colour of a node whose file has converted no value yet: black.
    int red = 0, green = 0, blue = 0;
    int c;
    while ((c = fgetc(file)) != EOF) {
        if (c == ' ') {
            current.assign(word, length);
            length = 0;
        } else if (c == '\n') {
            convertPair(word, length, 1, red);
            convertPair(word, length, 3, green);
            convertPair(word, length, 5, blue);
            Node* node = new Node(std::string(mod) + ":" + current, red, green, blue);
            if (node->id < 0) delete node;  // refused by a full registry
            length = 0;
        } else if (c != '\0' && length < WORD_LIMIT) {
            word[length++] = static_cast<char>(c);
        }
    }
    fclose(file);
}
