#include "map_file.h"

#include <cstdlib>

#include "input.h"
#include "map.h"
#include "node.h"

namespace {

// Ids below 1000 need 3 characters; the fourth leaves room for a carriage
// return carried over from a CR LF line end. Longer tokens keep their first 4.
const int TOKEN_LIMIT = 4;

// Appends id in decimal, as "%d" writes it.
char* appendId(char* out, int id) {
    char digits[12];
    int count = 0;
    unsigned int value = id < 0 ? 0u - static_cast<unsigned int>(id) : static_cast<unsigned int>(id);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (id < 0) *out++ = '-';
    while (count > 0) *out++ = digits[--count];
    return out;
}

}  // namespace

// Each line is formatted in memory and written at once.
FileError writeMapText(FILE* file, const Map& map, const std::string& path) {
    for (int x = 0; x < Map::SIZE; ++x) {
        char line[Map::SIZE * 12 + 1];
        char* out = line;
        for (int y = 0; y < Map::SIZE; ++y) {
            Node* node = map.getNode(x, y);
            out = appendId(out, node != nullptr ? node->id : 0);
            *out++ = ' ';
        }
        *out++ = '\n';
        size_t length = static_cast<size_t>(out - line);
        if (fwrite(line, 1, length, file) != length) return lastError(path);
    }
    return {};
}

int readMapText(FILE* file, const std::function<void(int x, int y, int id)>& cell) {
    int x = 0;
    int y = 0;
    char token[TOKEN_LIMIT + 1] = {};
    int length = 0;
    int c;
    while ((c = fgetc(file)) != EOF) {
        if (c == ' ') {
            cell(x, y, atoi(token));
            for (char& slot : token) slot = '\0';
            length = 0;
            // Every position from SIZE on lies outside the grid alike, so the
            // counts stop there instead of growing without bound.
            if (y < Map::SIZE) ++y;
        } else if (c == '\n') {
            y = 0;
            if (x < Map::SIZE) ++x;
        } else if (c != '\0' && length < TOKEN_LIMIT) {
            token[length++] = static_cast<char>(c);
        }
    }
    return readEndError(file);
}

int loadMap(Map* map) {
    int openError = 0;
    InputStream stream = openInput(MAP_PATH, openError);
    if (stream == nullptr) return openError;
    int error = readMapText(stream.get(), [map](int x, int y, int id) { map->setNode(x, y, Node::getNodeById(id)); });
    warnIfCutShort(error, MAP_PATH);
    return 0;
}
