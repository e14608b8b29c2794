/*
 * Runs the server in a scratch folder and reads its files into strings before the folder is
 * removed.
 */
#include "generated_world.h"

#include "clock.h"
#include "process.h"
#include "scratch.h"

World worldOf(const std::string& clock) {
    Scratch scratch;
    scratch.installBundle();
    if (run({SERVER_PATH}, scratch.path(), frozenClock(clock)).exitCode != 0) return {};
    return {scratch.read("world/seed"), scratch.read("world/map")};
}
