// render: writes the world of a game folder as a PNG picture, exactly the
// pixels that the client's window first shows, without a window or display.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_error.h"
#include "frame.h"
#include "game.h"
#include "map.h"
#include "map_file.h"
#include "options.h"
#include "output_path.h"
#include "png_writer.h"
#include "safe_file.h"
#include "seed_file.h"
#include "standard_streams.h"
#include "world_files.h"

namespace {

// The picture takes standard output; from here on the log goes to standard
// error. The error is that of the call that failed.
struct TakenOutput {
    FILE* stream = nullptr;
    int error = 0;
};

TakenOutput takeStandardOutput() {
    TakenOutput taken;
    int picture = dup(STDOUT_FILENO);
    if (picture < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || (taken.stream = fdopen(picture, "w")) == nullptr) {
        taken.error = errno;
        if (picture >= 0) close(picture);
    }
    return taken;
}

// errno of the step that failed; 0 when the picture was written.
int writeToStandardOutput(FILE* picture, const Frame& frame, const std::string& seed) {
    int error = writePng(picture, frame, seed);
    if (fclose(picture) != 0 && error == 0) error = lastErrno();
    return error;
}

// Why the picture could not be put at output, "" once it is there.
std::string writeToFile(const std::string& output, const Frame& frame, const std::string& seed) {
    const OutputPlace place = placeOf(output);
    if (!place.refusal.empty()) return "it " + place.refusal;
    if (place.error != 0) return strerror(place.error);
    SafeFolder folder;
    PendingFile file;
    FileError error = folder.openAt(place.folder.get(), ".", "", true);
    if (!error) error = folder.begin(place.name, file);
    if (!error) error = {writePng(file.stream(), frame, seed), output};
    if (!error) error = SafeFolder::finish(file);
    if (!error) error = folder.commit({&file}).failure;
    return error ? error.reason() : "";
}

// The status after --help or --version: 1, with the reason on standard
// error, when the answer did not reach standard output in full.
int answered() {
    if (fflush(stdout) == 0 && !ferror(stdout)) return 0;
    fprintf(stderr, "render: cannot write the output: %s\n", strerror(lastErrno()));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!openStandardStreams()) return 1;
    // A reader that has gone fails the write (EPIPE), which is reported,
    // instead of killing the run.
    (void)signal(SIGPIPE, SIG_IGN);
    const RenderOptions options = parseOptions(argc, argv);
    switch (options.action) {
        case RenderOptions::Action::Help: fputs(RENDER_USAGE, stdout); return answered();
        case RenderOptions::Action::Version: printf("render %s\n", FERNWICKVALE_VERSION); return answered();
        case RenderOptions::Action::Invalid:
            fprintf(stderr, "render: %s\n%s", options.problem.c_str(), RENDER_USAGE);
            return 2;
        case RenderOptions::Action::Render: break;
    }
    const bool toStandardOutput = options.output == "-";
    const TakenOutput picture = toStandardOutput ? takeStandardOutput() : TakenOutput();

    GameInit("RENDER");
    // A file size limit then fails the write (EFBIG) instead of killing the run.
    (void)signal(SIGXFSZ, SIG_IGN);
    log("Loading Map");
    Map world;
    std::string seed;
    int mapError = 0;
    {
        // The pair that a server puts in place under the same lock.
        FolderReadLock pair(WORLD_FOLDER);
        mapError = loadMap(&world);
        seed = readSeed();
    }
    // A map that is there but cannot be read would be drawn as an empty,
    // black world, as if that were the world.
    if (mapError != 0) {
        log("Could not read \"" + std::string(MAP_PATH) + "\": " + strerror(mapError), 2);
        return 1;
    }
    log("Saving Picture");
    const Frame frame(world, options.scale);
    if (toStandardOutput) {
        int error = picture.stream != nullptr ? writeToStandardOutput(picture.stream, frame, seed) : picture.error;
        if (error != 0) {
            log(std::string("Could not write the picture to standard output: ") + strerror(error), 2);
            return 1;
        }
    } else {
        const std::string reason = writeToFile(options.output, frame, seed);
        if (!reason.empty()) {
            log("Could not write \"" + options.output + "\": " + reason, 2);
            return 1;
        }
    }
    return 0;
}
