#include "save.h"

#include <string>

#include "game.h"
#include "map.h"
#include "map_file.h"
#include "safe_file.h"
#include "world_files.h"

namespace {

bool fail(const FileError& error) {
    log("Could not write \"" + error.path + "\": " + error.reason(), 2);
    return false;
}

// The new files are in place but the folder that names them may not
// survive a crash.
bool failDurable(const FileError& error, bool withSeed) {
    std::string files =
        "\"" + std::string(MAP_PATH) + "\"" + (withSeed ? " and \"" + std::string(SEED_PATH) + "\"" : "");
    log("Could not make " + files + " durable: the folder \"" + WORLD_FOLDER +
            "\" could not be flushed: " + error.reason() + "; the new world is in place, but a crash may lose it",
        2);
    return false;
}

// A rename failed after the map's, and the map it replaced could not get its
// name back: the new map stands beside the old seed, and the old map is kept
// under its second name.
bool failParted(const CommitError& error) {
    std::string message = "Could not write \"" + error.failure.path + "\": " + error.failure.reason();
    for (const KeptFile& kept : error.kept)
        message += "; \"" + kept.path + "\" is already the new one and the one it replaced could not be put back (" +
                   FileError{kept.error, kept.path}.reason() + "): that one is kept as \"" + kept.keptAs +
                   "\" until the next save";
    log(message, 2);
    return false;
}

}  // namespace

bool save(Map* map, SafeFolder& world, PendingFile* seed) {
    PendingFile file;
    FileError error = world.begin(MAP_NAME, file);
    if (!error) error = writeMapText(file.stream(), *map, file.path());
    if (!error) error = SafeFolder::finish(file);
    if (error) {
        // The seed goes with the map.
        if (seed != nullptr) seed->discard();
        return fail(error);
    }
    CommitError commit = seed != nullptr ? world.commit({&file, seed}) : world.commit({&file});
    if (!commit) return true;
    if (commit.inPlace) return failDurable(commit.failure, seed != nullptr);
    if (!commit.kept.empty()) return failParted(commit);
    return fail(commit.failure);
}

bool save(Map* map) {
    SafeFolder world;
    if (FileError error = world.open(WORLD_FOLDER, WORLD_FOLDER)) return fail({error.error, MAP_PATH});
    return save(map, world);
}
