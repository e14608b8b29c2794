#pragma once

// The side of a cell in pixels in the client's window at its starting size,
// 750 x 750 for the 50 x 50 cells, and in render's picture by default.
const int CELL_PIXELS = 15;
