#include "save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "game.h"
#include "map.h"
#include "node.h"

namespace {

const char* const MAP_PATH = "world/map";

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

// Each line is formatted in memory and written at once.
bool writeCells(FILE* file, Map* map) {
    bool written = true;
    for (int x = 0; x < Map::SIZE; ++x) {
        char line[Map::SIZE * 12 + 1];
        char* out = line;
        for (int y = 0; y < Map::SIZE; ++y) {
            Node* node = map->getNode(x, y);
            out = appendId(out, node != nullptr ? node->id : 0);
            *out++ = ' ';
        }
        *out++ = '\n';
        size_t length = static_cast<size_t>(out - line);
        written = written && fwrite(line, 1, length, file) == length;
    }
    return written && fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool fail(const char* temporary) {
    if (temporary != nullptr) unlink(temporary);
    log("Could not write \"world/map\"", 2);
    return false;
}

}  // namespace

bool save(Map* map) {
    char temporary[] = "world/.map.XXXXXX";
    int fd = mkstemp(temporary);
    if (fd < 0) return fail(nullptr);
    // mkstemp makes the file private; give the map the mode a plain create would.
    mode_t mask = umask(0);
    umask(mask);
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        return fail(temporary);
    }
    bool written = fchmod(fd, 0666 & ~mask) == 0 && writeCells(file, map);
    if (fclose(file) != 0 || !written) return fail(temporary);
    if (rename(temporary, MAP_PATH) != 0) return fail(temporary);
    return true;
}
