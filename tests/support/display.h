#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "process.h"

// A picture of a window, one 0xRRGGBB value per pixel, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An X server of its own (Xvfb on a free display) for the life of the object.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& workDirectory);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return display; }
    // "DISPLAY=..." for the environment of a program that should use it.
    std::string environment() const { return "DISPLAY=" + display; }

    // The id of the first window with exactly this title; waits up to
    // `seconds` for it to appear, "" when it does not.
    std::string findWindow(const std::string& title, int seconds = 30) const;
    std::string windowName(const std::string& window) const;
    void moveWindow(const std::string& window, int x, int y) const;
    void resizeWindow(const std::string& window, int width, int height) const;
    // False when the window could not be captured.
    bool capture(const std::string& window, Image& image) const;

private:
    Outcome tool(const std::vector<std::string>& argv) const;

    std::string directory;
    std::unique_ptr<Child> server;
    std::string display;
};

// Captures the window until it shows the expected picture or many attempts
// have passed; returns the last capture.
Image waitForPicture(const VirtualDisplay& display, const std::string& window, const Image& expected);

// Where two pictures differ first, and how many pixels differ: "" when they match.
std::string difference(const Image& actual, const Image& expected);
