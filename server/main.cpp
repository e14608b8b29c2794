#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "save.h"
#include "standard_streams.h"
#include "world_folder.h"

namespace {

// The seed goes into a pending file of world/, complete and durable before
// the first draw; it is put in place beside the map, or dropped with it.
bool writeSeed(WorldFolder& world, PendingFile& seed, int value) {
    if (!world.open() || !world.begin(seed, "seed")) {
        log(std::string("Could not open \"world/seed\" for writing: ") + strerror(errno), 2);
        return false;
    }
    errno = 0;
    bool written = fprintf(seed.stream, "%d", value) > 0 && WorldFolder::finish(seed);
    if (!written) {
        int error = errno != 0 ? errno : EIO;
        world.discard(seed);
        log(std::string("Could not write \"world/seed\": ") + strerror(error), 2);
    }
    return written;
}

}  // namespace

int main() {
    if (!openStandardStreams()) return 1;
    GameInit("SERVER");
    // A file size limit then fails the write (EFBIG) instead of killing the run.
    signal(SIGXFSZ, SIG_IGN);
    // The low 32 bits of the clock, read as a signed number.
    int seed = static_cast<int>(time(nullptr));
    srand(static_cast<unsigned int>(seed));
    WorldFolder world;
    PendingFile seedFile;
    if (!writeSeed(world, seedFile, seed)) return 1;
    log("Generating Map");
    Map map;
    Mapgen generator(&map);
    log("Saving Map");
    if (!save(&map, world, &seedFile)) return 1;
    return 0;
}
