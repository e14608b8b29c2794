#pragma once

#include <cstdint>
#include <vector>

class Map;

// The 8-bit value the client's window shows for a colour component handed
// to OpenGL: the component clamped to 0..1 and rounded to the nearest of
// 256 steps, so a node colour n / 255 shows as n and a negative one as 0.
uint8_t windowByte(float component);

// The client's first frame at its starting size, scaled: a square of
// `cellPixels` pixels a cell in the colour of the cell's node, black where a
// cell holds none. Keeps one row of pixels a row of cells.
class Frame {
public:
    Frame(const Map& map, int cellPixels);

    // Width and height in pixels.
    int size() const { return pixels; }
    // Pixel row y from the top, 3 bytes (red, green, blue) a pixel.
    const uint8_t* row(int y) const;

private:
    int scale;
    int pixels;
    std::vector<uint8_t> cellRows;
};
