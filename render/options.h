#pragma once

#include <string>

#include "cell_size.h"
#include "world_files.h"

// What the command line asks of the renderer.
struct RenderOptions {
    enum class Action { Render, Help, Version, Invalid };
    Action action = Action::Render;
    int scale = CELL_PIXELS;            // pixels a cell, 1 to 15
    std::string output = PICTURE_PATH;  // "-" for standard output
    std::string problem;                // why the line is invalid
};

const int SMALLEST_SCALE = 1;
const int LARGEST_SCALE = CELL_PIXELS;

// Reads `render [--scale N] [OUTPUT.png | -]`, `--help` and `--version`.
RenderOptions parseOptions(int argc, const char* const* argv);

extern const char* const RENDER_USAGE;
