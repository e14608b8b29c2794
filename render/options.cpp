/*
 * Turns the command line into a RenderOptions, reading arguments from left to right. The first
 * error, help or version request returns at once, so whatever follows it is not looked at.
 * Otherwise the scale and output found are stored over the defaults.
 */
#include "options.h"

#include <cstring>

// The scale range is spelled out here and in the messages below, while readScale checks the
// constants: change them together.
const char* const RENDER_USAGE =
    "Usage: render [--scale N] [OUTPUT.png | -]\n"
    "Reads the world of the game folder in the current folder (game/mods, mods/,\n"
    "world/map) as the client does and writes what the client's window first\n"
    "shows as a PNG picture: by default world/map.png, 750 x 750 pixels.\n"
    "  OUTPUT.png   write the picture there instead (\"-\": standard output,\n"
    "               the log then goes to standard error)\n"
    "  --scale N    draw N pixels a cell, 1 to 15 (default 15)\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "Exit status: 0 written, 1 could not be written, 2 wrong invocation.\n";

namespace {

// Whole decimal numbers in range only: "07" is 7, "1e1" and "+3" are refused.
bool readScale(const std::string& text, int& scale) {
    // Two digits at most keep value under 100, so it cannot overflow; "007" is refused for its
    // length.
    if (text.empty() || text.size() > 2) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < SMALLEST_SCALE || value > LARGEST_SCALE) return false;
    scale = value;
    return true;
}

RenderOptions invalid(const std::string& problem) {
    RenderOptions options;
    options.action = RenderOptions::Action::Invalid;
    options.problem = problem;
    return options;
}

}  // namespace

RenderOptions parseOptions(int argc, const char* const* argv) {
    RenderOptions options;
    bool outputGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string scaleText;
        bool isScale = false;
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            options.action = RenderOptions::Action::Help;
            return options;
        }
        if (!optionsEnded && argument == "--version") {
            options.action = RenderOptions::Action::Version;
            return options;
        }
        if (!optionsEnded && argument == "--scale") {
            if (i + 1 >= argc) return invalid("--scale needs a number from 1 to 15");
            // Takes the next argument whatever it looks like, so "--scale --help" is a bad number,
            // not a request for help.
            scaleText = argv[++i];
            isScale = true;
        } else if (!optionsEnded && argument.compare(0, 8, "--scale=") == 0) {
            // "--scale=" leaves an empty text, which readScale refuses.
            scaleText = argument.substr(8);
            isScale = true;
        }
        if (isScale) {
            // A repeated --scale is allowed and the last one wins.
            if (!readScale(scaleText, options.scale))
                return invalid("--scale takes a number from 1 to 15, not \"" + scaleText + "\"");
            continue;
        }
        // A lone "-" passes as the output, and after "--" so does a name such as "-a.png".
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') return invalid("unknown option " + argument);
        if (argument.empty()) return invalid("the output path is empty");
        if (outputGiven) return invalid("at most one output is given");
        options.output = argument;
        outputGiven = true;
    }
    return options;
}
