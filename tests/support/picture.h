#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display.h"

// What the client must show, computed from the files it reads.

// A cell that no map entry reached.
const int EMPTY = -1;

// The node colours of a mod file of well-formed lines, in line order after
// unknown's black.
std::vector<uint32_t> modColours(const std::string& mod);

// Cell ids of a map file as the server writes it: line x, entry y.
std::vector<std::vector<int>> mapIds(const std::string& text);

// What a window of the given size must show: 15-pixel squares from the
// top-left corner, black for unknown, empty cells and everything beyond;
// with another cell size, the picture the renderer draws at that scale.
Image expectedPicture(const std::vector<std::vector<int>>& cells, const std::vector<uint32_t>& colours, int width,
                      int height, int cell = 15);
