#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "save.h"

namespace {

bool writeSeed(int seed) {
    FILE* file = fopen("world/seed", "w");
    if (file == nullptr) {
        log(std::string("Could not open \"world/seed\" for writing: ") + strerror(errno), 2);
        return false;
    }
    // The first failure, of the write or of the close that flushes it, is the one reported.
    int error = fprintf(file, "%d", seed) > 0 ? 0 : errno;
    if (fclose(file) != 0 && error == 0) error = errno;
    if (error != 0) log(std::string("Could not write \"world/seed\": ") + strerror(error), 2);
    return error == 0;
}

}  // namespace

int main() {
    GameInit("SERVER");
    // The low 32 bits of the clock, read as a signed number.
    int seed = static_cast<int>(time(nullptr));
    srand(static_cast<unsigned int>(seed));
    if (!writeSeed(seed)) return 1;
    log("Generating Map");
    Map map;
    Mapgen generator(&map);
    log("Saving Map");
    if (!save(&map)) return 1;
    return 0;
}
