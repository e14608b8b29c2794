#include "save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "game.h"
#include "map.h"
#include "node.h"
#include "world_folder.h"

namespace {

const char* const MAP_PATH = "world/map";
const char* const SEED_PATH = "world/seed";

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
        if (fwrite(line, 1, length, file) != length) return false;
    }
    return true;
}

bool fail(const char* path, int error) {
    log(std::string("Could not write \"") + path + "\": " + strerror(error != 0 ? error : EIO), 2);
    return false;
}

}  // namespace

bool save(Map* map, WorldFolder& world, PendingFile* seed) {
    PendingFile file;
    errno = 0;
    if (!world.begin(file, "map")) {
        int error = errno;
        if (seed != nullptr) world.discard(*seed);
        return fail(MAP_PATH, error);
    }
    if (!writeCells(file.stream, map) || !WorldFolder::finish(file)) {
        int error = errno;
        world.discard(file);
        if (seed != nullptr) world.discard(*seed);
        return fail(MAP_PATH, error);
    }
    const PendingFile* failed = nullptr;
    bool placed = seed != nullptr ? world.commit({&file, seed}, failed) : world.commit({&file}, failed);
    if (!placed) return fail(failed == seed ? SEED_PATH : MAP_PATH, errno);
    return true;
}

bool save(Map* map) {
    WorldFolder world;
    if (!world.open()) return fail(MAP_PATH, errno);
    return save(map, world);
}
