#include "game.h"
#include "graphics.h"
#include "map.h"
#include "map_file.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
    if (!openStandardStreams()) return 1;
    GameInit("CLIENT");
    log("Loading Map");
    Map world;
    loadMap(&world);
    log("Starting Graphics");
    // The window runs as it is made, until it is closed.
    // cppcheck-suppress unusedScopedObject
    Graphics{&argc, argv, &world};
    return 0;
}
