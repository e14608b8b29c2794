// render: writes the world of a game folder as a PNG picture, exactly the
// pixels that the client's window first shows, without a window or display.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame.h"
#include "game.h"
#include "load.h"
#include "map.h"
#include "options.h"
#include "output_file.h"
#include "png_writer.h"
#include "seed.h"
#include "standard_streams.h"

namespace {

// The picture takes standard output; from here on the log goes to standard
// error. Null, with errno set, when standard output cannot be taken.
FILE* takeStandardOutput() {
    int picture = dup(STDOUT_FILENO);
    if (picture < 0) return nullptr;
    FILE* stream = dup2(STDERR_FILENO, STDOUT_FILENO) >= 0 ? fdopen(picture, "w") : nullptr;
    if (stream == nullptr) {
        int error = errno;
        close(picture);
        errno = error;
    }
    return stream;
}

bool writeToStandardOutput(FILE* picture, const Frame& frame, const std::string& seed) {
    bool written = writePng(picture, frame, seed);
    int error = errno;
    if (fclose(picture) != 0 && written) return false;
    errno = error;
    return written;
}

bool writeToFile(const std::string& path, const Frame& frame, const std::string& seed) {
    OutputFile file;
    return file.begin(path) && writePng(file.stream(), frame, seed) && file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (!openStandardStreams()) return 1;
    // A reader that has gone fails the write (EPIPE), which is reported,
    // instead of killing the run.
    signal(SIGPIPE, SIG_IGN);
    const RenderOptions options = parseOptions(argc, argv);
    switch (options.action) {
        case RenderOptions::Action::Help:
            fputs(RENDER_USAGE, stdout);
            return 0;
        case RenderOptions::Action::Version:
            printf("render %s\n", FERNWICKVALE_VERSION);
            return 0;
        case RenderOptions::Action::Invalid:
            fprintf(stderr, "render: %s\n%s", options.problem.c_str(), RENDER_USAGE);
            return 2;
        case RenderOptions::Action::Render:
            break;
    }
    const bool toStandardOutput = options.output == "-";
    FILE* picture = toStandardOutput ? takeStandardOutput() : nullptr;
    const int takeError = errno;

    GameInit("RENDER");
    // A file size limit then fails the write (EFBIG) instead of killing the run.
    signal(SIGXFSZ, SIG_IGN);
    log("Loading Map");
    Map world;
    loadMap(&world);
    const std::string seed = readSeed();
    log("Saving Picture");
    const Frame frame(world, options.scale);
    if (toStandardOutput) {
        errno = takeError;
        if (picture == nullptr || !writeToStandardOutput(picture, frame, seed)) {
            log(std::string("Could not write the picture to standard output: ") + strerror(errno), 2);
            return 1;
        }
    } else if (!writeToFile(options.output, frame, seed)) {
        log("Could not write \"" + options.output + "\": " + strerror(errno), 2);
        return 1;
    }
    return 0;
}
