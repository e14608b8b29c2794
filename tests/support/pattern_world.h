#pragma once

#include <cstdint>
#include <vector>

#include "display.h"
#include "scratch.h"

// A test mod of plain colours: ids 1 to 5 after unknown (black).
const char* const TEST_MOD = "red #FF0000\ngreen #00FF00\nblue #0000ff\nwhite #FFFFFF\nmixed #8040C0\n";
inline const std::vector<uint32_t> TEST_COLOURS = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x8040C0};

// Neighbouring cells always differ, so every cell boundary shows.
int patternId(int x, int y);

// Writes the test mod and the pattern map: every cell by patternId, except
// that column 48 holds an unregistered id in every other cell and column 49
// only its top 25 cells. Returns the cells as they are meant.
std::vector<std::vector<int>> writePatternWorld(const Scratch& scratch);

// A mod "c" of `count` nodes, each of its own colour, and a map that shows
// all of them and nothing else (no cell empty or unknown). Returns the
// picture that the renderer must make of it at the scale.
Image writeWorldOfColours(const Scratch& scratch, int count, int scale = 15);
