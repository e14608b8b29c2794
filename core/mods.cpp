#include "mods.h"

#include <cstdio>
#include <string>

#include "node.h"

namespace {

// The most characters kept between two separators; later ones are dropped.
const size_t WORD_LIMIT = 99;

// Converts the pair of characters at word[start], word[start + 1] as "%x"
// does; a pair that converts nothing leaves value as it was.
void convertPair(const char* word, size_t length, size_t start, int& value) {
    char pair[3] = {};
    for (size_t i = 0; i < 2 && start + i < length; ++i) pair[i] = word[start + i];
    unsigned int converted;
    if (sscanf(pair, "%x", &converted) == 1) value = static_cast<int>(converted);
}

}  // namespace

void parseFile(const char* mod) {
    FILE* file = fopen((std::string("mods/") + mod).c_str(), "r");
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
