#include "game.h"
#include "graphics.h"
#include "load.h"
#include "map.h"

int main(int argc, char** argv) {
    GameInit("CLIENT");
    log("Loading Map");
    Map world;
    loadMap(&world);
    log("Starting Graphics");
    Graphics graphics(&argc, argv, &world);
    return 0;
}
