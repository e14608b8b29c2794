/*
 * Computes the expected picture from the text of a mod and a map: one parser yields colours
 * indexed by id, the other ids indexed by column and row, and the last step paints them as
 * squares.
 */
#include "picture.h"

#include <sstream>

// Ids are positions in the list, so a first line "red #FF0000" gives id 1 the value 0xFF0000, with
// the # skipped.
std::vector<uint32_t> modColours(const std::string& mod) {
    std::vector<uint32_t> colours = {0x000000};
    std::istringstream lines(mod);
    std::string name, token;
    while (lines >> name >> token)
        colours.push_back(static_cast<uint32_t>(std::stoul(token.substr(1, 6), nullptr, 16)));
    return colours;
}

// Short lines and missing lines leave their remaining cells EMPTY.
std::vector<std::vector<int>> mapIds(const std::string& text) {
    std::vector<std::vector<int>> cells(50, std::vector<int>(50, EMPTY));
    std::istringstream lines(text);
    std::string line;
    for (int x = 0; x < 50 && std::getline(lines, line); ++x) {
        std::istringstream ids(line);
        int id;
        for (int y = 0; y < 50 && ids >> id; ++y) cells[x][y] = id;
    }
    return cells;
}

Image expectedPicture(const std::vector<std::vector<int>>& cells, const std::vector<uint32_t>& colours, int width,
                      int height, int cell) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int py = 0; py < height && py < 50 * cell; ++py) {
        for (int px = 0; px < width && px < 50 * cell; ++px) {
            // Integer division finds the cell: with 15-pixel cells, pixel 16 lies in cell 1.
            int id = cells[px / cell][py / cell];
            // EMPTY is negative and so falls out here, as do ids beyond the colour list; both turn
            // black.
            bool known = id >= 0 && id < static_cast<int>(colours.size());
            image.pixels[static_cast<size_t>(py) * width + px] = known ? colours[id] : 0;
        }
    }
    return image;
}
