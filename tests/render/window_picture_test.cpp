// The renderer's picture against the real client's window on a private X
// server: the same folder, every pixel compared.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display.h"
#include "png_file.h"
#include "process.h"
#include "scratch.h"

namespace {

const std::string CLIENT = CLIENT_PATH;
const std::string SERVER = SERVER_PATH;
const std::string RENDER = RENDER_PATH;

// The colour digits of a component value from -15 to 255, as a mod file
// can spell them: a sign and one digit below zero.
std::string pair(int value) {
    char text[16];
    if (value < 0)
        snprintf(text, sizeof text, "-%X", -value);
    else
        snprintf(text, sizeof text, "%02x", value);
    return text;
}

// Every component value a mod file can give, -15 to 255, in each of red,
// green and blue, spread over the world; with CR LF line ends, a node line
// without a space and five-digit colours besides.
void writeOddColours(const Scratch& scratch) {
    const int VALUES = 271;
    std::string mod;
    for (int k = 0; k < VALUES; ++k) {
        mod += "n" + std::to_string(k) + " #" + pair(k - 15) + pair((k * 7) % VALUES - 15) +
               pair((k * 13 + 5) % VALUES - 15) + (k % 3 == 0 ? "\r\n" : "\n");
    }
    mod += "#12345\nshort #ABCDE\n";
    scratch.write("game/mods", "odd\n");
    scratch.write("mods/odd", mod);
    std::string map;
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < 50; ++y) map += std::to_string(1 + (x * 50 + y) % (VALUES + 2)) + " ";
        map += "\n";
    }
    // Binary bytes and NULs are read as the loader reads them.
    map[17] = '\0';
    map += std::string("\xff\x80 7\0 \n", 7);
    scratch.write("world/map", map);
}

class WindowAndPicture : public testing::Test {
protected:
    WindowAndPicture() : display(scratch.path()) {}
    void SetUp() override { ASSERT_FALSE(display.name().empty()) << "Xvfb did not start"; }

    // Renders the folder, shows it in the client and compares the two.
    void expectTheWindowToEqualThePicture(const std::string& title) {
        Outcome rendered = run({RENDER, "picture.png"}, scratch.path(), {SANITIZER_OPTIONS});
        ASSERT_EQ(rendered.exitCode, 0) << title << "\n" << rendered.output;
        PngFile picture;
        std::string why;
        ASSERT_TRUE(decodePng(scratch.read("picture.png"), picture, why)) << title << ": " << why;
        Child client({CLIENT}, scratch.path(), {display.environment(), SANITIZER_OPTIONS}, scratch.at("client-output"));
        std::string window = display.findWindow("Fernwickvale");
        ASSERT_FALSE(window.empty()) << title << ": no window appeared";
        display.moveWindow(window, 0, 0);
        Image shown = waitForPicture(display, window, picture.image);
        EXPECT_EQ(difference(shown, picture.image), "") << title;
        // Both logged the same after their own name.
        std::string clientLog = scratch.read("client-output"), renderLog = rendered.output;
        for (std::string* log : {&clientLog, &renderLog})
            for (size_t at; (at = log->find("[CLIENT]")) != std::string::npos ||
                            (at = log->find("[RENDER]")) != std::string::npos;)
                log->replace(at, 8, "[NAME]");
        EXPECT_EQ(renderLog.substr(0, renderLog.rfind("[NAME]: Saving Picture")),
                  clientLog.substr(0, clientLog.rfind("[NAME]: Starting Graphics")))
            << title;
    }

    Scratch scratch;
    VirtualDisplay display;
};

}  // namespace

TEST_F(WindowAndPicture, TheBundledModInAGeneratedWorld) {
    scratch.installBundle();
    ASSERT_EQ(run({SERVER}, scratch.path(), {SANITIZER_OPTIONS}).exitCode, 0);
    expectTheWindowToEqualThePicture("bundled mod");
}

TEST_F(WindowAndPicture, AMissingNodeAndUnregisteredIds) {
    scratch.installBundle();
    // Without bedrock the generator's bedrock cells are unknown (id 0).
    std::string mod = scratch.read("mods/fernwickvale");
    scratch.write("mods/fernwickvale", mod.substr(0, mod.find("bedrock")));
    ASSERT_EQ(run({SERVER}, scratch.path(), {SANITIZER_OPTIONS}).exitCode, 0);
    std::string map = scratch.read("world/map");
    ASSERT_NE(map.find(" 0 "), std::string::npos);
    // Ids past the registry, negative ones and a short last column.
    map.replace(0, 4, "900 ");
    map.replace(map.find('\n') + 1, 3, "-3 ");
    map.erase(map.size() - 60);
    scratch.write("world/map", map);
    expectTheWindowToEqualThePicture("missing node");
}

TEST_F(WindowAndPicture, EveryColourValueAModCanGive) {
    writeOddColours(scratch);
    expectTheWindowToEqualThePicture("odd colours");
}

TEST_F(WindowAndPicture, AHugeMapOfLongLinesAndLongTokens) {
    scratch.installBundle();
    // 1,000 lines of 1,000 tokens, 4 MB: far past the grid both ways, and
    // every third token longer than an id, "0003999" read as its first four.
    std::string map;
    for (int x = 0; x < 1000; ++x) {
        for (int y = 0; y < 1000; ++y) {
            const std::string id = std::to_string(1 + (x + 2 * y) % 5);
            map += (x + y) % 3 == 0 ? "000" + id + "999 " : id + " ";
        }
        map += "\n";
    }
    scratch.write("world/map", map);
    expectTheWindowToEqualThePicture("huge map");
}
