#include "load.h"

#include <cstdio>
#include <cstdlib>

#include "input.h"
#include "map.h"
#include "node.h"

namespace {

// Ids below 1000 need 3 characters; the fourth leaves room for a carriage
// return carried over from a CR LF line end. Longer tokens keep their first 4.
const int TOKEN_LIMIT = 4;

}  // namespace

void loadMap(Map* map) {
    InputStream stream = openInput("world/map");
    FILE* file = stream.get();
    if (file == nullptr) return;
    int x = 0;
    int y = 0;
    char token[TOKEN_LIMIT + 1] = {};
    int length = 0;
    int c;
    while ((c = fgetc(file)) != EOF) {
        if (c == ' ') {
            map->setNode(x, y, Node::getNodeById(atoi(token)));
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
    warnIfCutShort(file, "world/map");
}
