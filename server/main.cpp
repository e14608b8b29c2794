#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "game.h"
#include "map.h"
#include "mapgen.h"
#include "safe_file.h"
#include "save.h"
#include "seed_file.h"
#include "standard_streams.h"
#include "world_files.h"

namespace {

// The seed goes into a pending file of world/, complete and durable before
// the first draw; it is put in place beside the map, or dropped with it.
bool writeSeed(SafeFolder& world, PendingFile& seed, int value) {
    FileError error = world.open(WORLD_FOLDER, WORLD_FOLDER);
    if (!error) error = world.begin(SEED_NAME, seed);
    if (error) {
        log("Could not open \"" + std::string(SEED_PATH) + "\" for writing: " + error.reason(), 2);
        return false;
    }
    error = writeSeedText(seed.stream(), value, seed.path());
    if (!error) error = SafeFolder::finish(seed);
    if (error) {
        seed.discard();
        log("Could not write \"" + error.path + "\": " + error.reason(), 2);
        return false;
    }
    return true;
}

}  // namespace

int main() {
    if (!openStandardStreams()) return 1;
    GameInit("SERVER");
    // A file size limit then fails the write (EFBIG) instead of killing the run.
    (void)signal(SIGXFSZ, SIG_IGN);
    // The low 32 bits of the clock, read as a signed number.
    int seed = static_cast<int>(time(nullptr));
    srand(static_cast<unsigned int>(seed));
    SafeFolder world;
    PendingFile seedFile;
    if (!writeSeed(world, seedFile, seed)) return 1;
    log("Generating Map");
    Map map;
    // The generator does its whole work as it is made.
    // cppcheck-suppress unusedScopedObject
    Mapgen{&map};
    log("Saving Map");
    if (!save(&map, world, &seedFile)) return 1;
    return 0;
}
