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

// Each line is formatted in memory and written at once. Yields errno of a
// failed write, 0 when every line was written.
int writeCells(FILE* file, Map* map) {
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
        if (fwrite(line, 1, length, file) != length) return errno != 0 ? errno : EIO;
    }
    return 0;
}

bool fail(const WorldError& error) {
    log("Could not write \"" + error.path + "\": " + strerror(error.error), 2);
    return false;
}

// The new files are in place but the folder that names them may not
// survive a crash.
bool failDurable(const WorldError& error, bool withSeed) {
    std::string files = withSeed ? "\"world/map\" and \"world/seed\"" : "\"world/map\"";
    log("Could not make " + files + " durable: the folder \"world\" could not be flushed: " + strerror(error.error) +
            "; the new world is in place, but a crash may lose it",
        2);
    return false;
}

}  // namespace

bool save(Map* map, WorldFolder& world, PendingFile* seed) {
    PendingFile file;
    WorldError error = world.begin("map", file);
    if (!error) {
        int written = writeCells(file.stream(), map);
        error = written != 0 ? WorldError{written, file.path()} : WorldFolder::finish(file);
    }
    // On failure the pending files go when their owners do, and the seed with the map.
    if (!error) error = seed != nullptr ? world.commit({&file, seed}) : world.commit({&file});
    if (!error) return true;
    if (seed != nullptr) seed->discard();
    if (error.path == "world") return failDurable(error, seed != nullptr);
    return fail(error);
}

bool save(Map* map) {
    WorldFolder world;
    if (WorldError error = world.open()) return fail({error.error, MAP_PATH});
    return save(map, world);
}
