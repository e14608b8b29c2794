/*
 * Numbers the colours of a frame and packs its rows as those numbers. Palette::of gathers the
 * colours, their count sets the bit depth, and indexRow packs with both. Finding a colour is a
 * linear search, so both scans skip it for a pixel equal to its left neighbour.
 */
#include "palette.h"

#include <cstring>

#include "frame.h"

namespace {

bool same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}  // namespace

std::optional<Palette> Palette::of(const Frame& frame) {
    Palette palette;
    const int width = frame.size();
    const size_t frameRowBytes = static_cast<size_t>(width) * 3;
    for (int y = 0; y < width; ++y) {
        const uint8_t* row = frame.row(y);
        // The rows of a cell repeat one another.
        if (y > 0 && std::memcmp(row, frame.row(y - 1), frameRowBytes) == 0) continue;
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = row + static_cast<size_t>(x) * 3;
            if (x > 0 && same(pixel, pixel - 3)) continue;
            if (palette.find(pixel) >= 0) continue;
            // Only a new colour gets here, so 256 still fit and the 257th ends the scan.
            if (palette.size() == LARGEST) return std::nullopt;
            palette.colours.insert(palette.colours.end(), pixel, pixel + 3);
        }
    }
    return palette;
}

int Palette::bitDepth() const {
    // Doubling passes over depths such as 3: five colours take 4 bits.
    int bits = 1;
    while ((1 << bits) < size()) bits *= 2;
    return bits;
}

void Palette::indexRow(const uint8_t* pixels, int width, uint8_t* row) const {
    const int bits = bitDepth();
    std::memset(row, 0, rowBytes(width));
    int index = 0;
    for (int x = 0; x < width; ++x) {
        const uint8_t* pixel = pixels + static_cast<size_t>(x) * 3;
        if (x == 0 || !same(pixel, pixel - 3)) index = find(pixel);
        const int bit = x * bits;
        // At 2 bits, pixel 5 starts at bit 10: byte 1, shifted left by 4. The OR needs the row
        // zeroed first.
        row[bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
    }
}

int Palette::find(const uint8_t* pixel) const {
    for (int i = 0; i < size(); ++i)
        if (same(colour(i), pixel)) return i;
    return -1;
}
