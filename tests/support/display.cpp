#include "display.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "scratch.h"

namespace {

// The caller makes sure that four bytes exist from at on. Going through uint8_t keeps a byte such
// as 0xFF from being sign-extended over the higher ones.
uint32_t bigEndian(const std::string& data, size_t at) {
    return (uint32_t(uint8_t(data[at])) << 24) | (uint32_t(uint8_t(data[at + 1])) << 16) |
           (uint32_t(uint8_t(data[at + 2])) << 8) | uint32_t(uint8_t(data[at + 3]));
}

// Counts the zero bits below the mask: 0x00FF00 gives 8. The test for zero ends the loop for an
// empty mask, which has no set bit to stop at.
int shiftOf(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Reads a window dump of a 24-bit true-colour visual at 32 bits per pixel.
bool parseWindowDump(const std::string& data, Image& image) {
    // The 25 header fields of 4 bytes each take exactly these 100 bytes.
    if (data.size() < 100) return false;
    uint32_t field[25];
    for (int i = 0; i < 25; ++i) field[i] = bigEndian(data, 4 * i);
    uint32_t headerSize = field[0], format = field[2], width = field[4], height = field[5];
    uint32_t byteOrder = field[7], bitsPerPixel = field[11], bytesPerLine = field[12];
    uint32_t masks[3] = {field[14], field[15], field[16]};
    uint32_t colours = field[19];
    // The pixels follow the header and a colour table of 12 bytes an entry: a 107-byte header and
    // 256 colours put them at 107 + 3072 = 3179.
    size_t start = headerSize + 12 * static_cast<size_t>(colours);
    // Every row must hold its pixels, and every row must be in the data.
    if (format != 2 || bitsPerPixel != 32 || bytesPerLine < 4 * static_cast<size_t>(width) ||
        data.size() < start + static_cast<size_t>(bytesPerLine) * height)
        return false;
    // The image is first touched here, so a rejected dump leaves the caller's picture as it was.
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by bytesPerLine rather than 4 * width, as a row may end in padding.
            size_t at = start + static_cast<size_t>(y) * bytesPerLine + 4 * x;
            uint32_t b[4];
            for (int i = 0; i < 4; ++i) b[i] = uint8_t(data[at + i]);
            uint32_t value = byteOrder == 0 ? (b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0])
                                            : (b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
            uint32_t rgb = 0;
            // Shifts the channels in one by one, red first: with the usual masks, 0x00123456 grows
            // from 0x12 to 0x1234 to 0x123456. The shift binds tighter than the &, so 0xFF cuts
            // the value already moved down.
            for (int c = 0; c < 3; ++c) rgb = (rgb << 8) | ((value & masks[c]) >> shiftOf(masks[c]) & 0xFF);
            image.pixels[static_cast<size_t>(y) * width + x] = rgb;
        }
    }
    return true;
}

}  // namespace

// Xvfb picks the first free display itself. Among many X servers starting at
// once it was seen to give up, after finding several displays taken, without
// naming one, or to take a display that another took in the same moment
// ("server already running") and end; a server that ends so is started
// again, after a wait that grows and differs between processes, so that
// servers that met once do not meet again.
VirtualDisplay::VirtualDisplay(const std::string& workDirectory) : directory(workDirectory) {
    const std::string announced = directory + "/xvfb-display";
    for (int start = 0; start < 8 && display.empty(); ++start) {
        if (start > 0) usleep(static_cast<useconds_t>(100000 * start + 20000 * (getpid() % 10)));
        server = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            directory, std::vector<std::string>{}, announced);
        for (int attempt = 0; attempt < 400 && server->running(); ++attempt) {
            std::string number = readFile(announced);
            if (!number.empty() && number.back() == '\n') {
                display = ":" + number.substr(0, number.size() - 1);
                break;
            }
            usleep(25000);
        }
    }
}

// Asked to end, Xvfb removes its socket in /tmp/.X11-unix and its lock
// file; a killed one leaves them behind. It is killed only when it will not
// end.
VirtualDisplay::~VirtualDisplay() {
    if (!server || !server->running()) return;
    kill(server->pid(), SIGTERM);
    for (int attempt = 0; attempt < 500 && server->running(); ++attempt) usleep(10000);
}

Outcome VirtualDisplay::tool(const std::vector<std::string>& argv) const {
    return run(argv, directory, {environment()});
}

// The anchors keep "Map" from matching "Map 2". The timeout command ends the search's wait, and
// with no id printed the extraction leaves first empty.
std::string VirtualDisplay::findWindow(const std::string& title, int seconds) const {
    Outcome found = tool({"timeout", std::to_string(seconds), "xdotool", "search", "--sync", "--onlyvisible", "--name",
                          "^" + title + "$"});
    std::istringstream ids(found.output);
    std::string first;
    ids >> first;
    return first;
}

std::string VirtualDisplay::windowName(const std::string& window) const {
    std::string name = tool({"xdotool", "getwindowname", window}).output;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

void VirtualDisplay::moveWindow(const std::string& window, int x, int y) const {
    tool({"xdotool", "windowmove", "--sync", window, std::to_string(x), std::to_string(y)});
}

void VirtualDisplay::resizeWindow(const std::string& window, int width, int height) const {
    tool({"xdotool", "windowsize", "--sync", window, std::to_string(width), std::to_string(height)});
}

// The exit code is checked first, so output of a failed dump is never parsed.
bool VirtualDisplay::capture(const std::string& window, Image& image) const {
    Outcome dump = tool({"xwd", "-silent", "-id", window});
    return dump.exitCode == 0 && parseWindowDump(dump.output, image);
}

// Sizes are compared first because the pixel loop reads both pictures at the same coordinates;
// unequal sizes could take it out of range.
std::string difference(const Image& actual, const Image& expected) {
    if (actual.width != expected.width || actual.height != expected.height)
        return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " instead of " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    long count = 0;
    std::string first;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (actual.at(x, y) == expected.at(x, y)) continue;
            if (count++ == 0) {
                char text[120];
                snprintf(text, sizeof text, "pixel (%d, %d) is %06X instead of %06X", x, y, actual.at(x, y),
                         expected.at(x, y));
                first = text;
            }
        }
    }
    return count == 0 ? "" : first + ", " + std::to_string(count) + " pixels differ";
}

// Tries 200 times with 50 ms pauses, at least 10 seconds when nothing matches. The result may
// therefore still differ, and is an empty picture if no capture ever succeeded, so callers have to
// compare it themselves.
Image waitForPicture(const VirtualDisplay& display, const std::string& window, const Image& expected) {
    Image last;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (display.capture(window, last) && difference(last, expected).empty()) return last;
        usleep(50000);
    }
    return last;
}
