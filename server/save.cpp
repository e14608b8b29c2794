#include "save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Removes the temporary file, if any, and reports why the map was not saved.
bool fail(const char* temporary, int error) {
    if (temporary != nullptr) unlink(temporary);
    log(std::string("Could not write \"world/map\": ") + strerror(error), 2);
    return false;
}

// errno is cleared when a save starts, so a failure that sets none reads as EIO.
int lastError() { return errno != 0 ? errno : EIO; }

}  // namespace

bool save(Map* map) {
    errno = 0;
    char temporary[] = "world/.map.XXXXXX";
    int fd = mkstemp(temporary);
    if (fd < 0) return fail(nullptr, lastError());
    // mkstemp makes the file private; give the map the mode a plain create would.
    mode_t mask = umask(0);
    umask(mask);
    FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        int error = lastError();
        close(fd);
        return fail(temporary, error);
    }
    int error = 0;
    if (fchmod(fd, 0666 & ~mask) != 0 || !writeCells(file, map)) error = lastError();
    if (fclose(file) != 0 && error == 0) error = lastError();
    if (error == 0 && rename(temporary, MAP_PATH) != 0) error = lastError();
    return error == 0 || fail(temporary, error);
}
