#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "display.h"
#include "expected_log.h"
#include "odd_files.h"
#include "pattern_world.h"
#include "picture.h"
#include "process.h"
#include "scratch.h"

namespace {

const std::string CLIENT = CLIENT_PATH;
const std::string SERVER = SERVER_PATH;

class Window : public testing::Test {
protected:
    Window() : display(scratch.path()) {}

    void SetUp() override { ASSERT_FALSE(display.name().empty()) << "Xvfb did not start"; }

    // Starts the client, finds its window and moves it fully on screen.
    // Its log goes to a file, line-buffered unless asked otherwise, and the
    // shell's redirections `closing` (such as ">&-") are applied to it.
    void startClient(bool lineBuffered = true, const std::string& closing = "") {
        std::vector<std::string> argv = {CLIENT};
        if (!closing.empty()) argv = {"sh", "-c", "exec \"$0\" " + closing, CLIENT};
        if (lineBuffered) argv.insert(argv.begin(), {"stdbuf", "-oL"});
        client = std::make_unique<Child>(argv, scratch.path(),
                                         std::vector<std::string>{display.environment(), SANITIZER_OPTIONS},
                                         scratch.at("client-output"));
        window = display.findWindow("Fernwickvale");
        ASSERT_FALSE(window.empty()) << "no window titled Fernwickvale appeared";
        display.moveWindow(window, 0, 0);
    }

    Image expectPicture(const Image& expected) {
        Image shown = waitForPicture(display, window, expected);
        EXPECT_EQ(difference(shown, expected), "");
        return shown;
    }

    Scratch scratch;
    VirtualDisplay display;
    std::unique_ptr<Child> client;
    std::string window;
};

const std::string FIVE_LINES =
    startLines("CLIENT") + logLine("CLIENT", 0, "Loading Map") + logLine("CLIENT", 0, "Starting Graphics");

}  // namespace

TEST_F(Window, ShowsEveryCellInTheColourOfItsNode) {
    auto cells = writePatternWorld(scratch);
    ASSERT_NO_FATAL_FAILURE(startClient());
    EXPECT_EQ(display.windowName(window), "Fernwickvale");
    Image expected = expectedPicture(cells, TEST_COLOURS, 750, 750);
    Image shown = expectPicture(expected);
    // Spot checks that read plainly: the top-left corner is cell (0, 0), the
    // bottom-right one is empty, and a 00FF00 node is pure green.
    ASSERT_EQ(shown.width, 750);
    ASSERT_EQ(shown.height, 750);
    EXPECT_EQ(shown.at(0, 0), TEST_COLOURS[patternId(0, 0)]);
    EXPECT_EQ(shown.at(749, 749), 0u);
    ASSERT_EQ(patternId(2, 0), 2);  // the green node
    EXPECT_EQ(shown.at(15 * 2, 0), 0x00FF00u);
    EXPECT_EQ(shown.at(15 * 2 + 14, 14), 0x00FF00u);
    EXPECT_TRUE(client->running());
    EXPECT_EQ(scratch.read("client-output"), FIVE_LINES);
}

TEST_F(Window, ALargerWindowKeepsTheGridTopLeftWithBlackBeyond) {
    auto cells = writePatternWorld(scratch);
    ASSERT_NO_FATAL_FAILURE(startClient());
    display.resizeWindow(window, 1000, 900);
    expectPicture(expectedPicture(cells, TEST_COLOURS, 1000, 900));
}

TEST_F(Window, ASmallerWindowShowsTheTopLeftPartUnchanged) {
    auto cells = writePatternWorld(scratch);
    ASSERT_NO_FATAL_FAILURE(startClient());
    display.resizeWindow(window, 400, 310);
    expectPicture(expectedPicture(cells, TEST_COLOURS, 400, 310));
}

TEST_F(Window, WithoutAReadableMapTheWindowIsBlackAndTheClientKeepsRunning) {
    // A FIFO, a socket or an endless device would keep the window from ever
    // showing: it is refused with one warning and read as a missing file.
    auto refused = [](const std::string& after, const std::string& path, const std::string& kind) {
        std::string lines = FIVE_LINES, line = logLine("CLIENT", 0, after);
        return lines.insert(
            lines.find(line) + line.size(),
            logLine("CLIENT", 1, "Could not read \"" + path + "\": it is " + kind + ", not a regular file"));
    };
    struct Case {
        std::string title;
        const char* path;  // made a directory or an odd file
        const char* what;  // "directory" or what an odd file is made as
        std::string log;
    };
    std::vector<Case> cases = {
        {"no world/map", nullptr, "", FIVE_LINES},
        {"world/map a directory", "world/map", "directory", FIVE_LINES},
    };
    for (const OddFile& odd : oddFiles())
        cases.push_back({"world/map as " + std::string(odd.made), "world/map", odd.made,
                         refused("Loading Map", "world/map", odd.kind)});
    // Last: the FIFO stays where the mod file is written.
    cases.push_back({"the mod file a FIFO", "mods/t", "fifo", refused("Loading Mods", "mods/t", "a FIFO")});
    for (const Case& c : cases) {
        scratch.write("game/mods", "t\n");
        scratch.write("mods/t", TEST_MOD);
        if (c.path != nullptr && std::string(c.path) == "mods/t") {
            writePatternWorld(scratch);
            unlink(scratch.at(c.path).c_str());
        }
        if (c.path != nullptr) {
            if (std::string(c.what) == "directory")
                scratch.makeDirectory(c.path);
            else
                ASSERT_EQ(makeOddFile(scratch.at(c.path), {c.what, ""}), "") << c.title;
        }
        ASSERT_NO_FATAL_FAILURE(startClient()) << c.title;
        expectPicture(expectedPicture(std::vector<std::vector<int>>(50, std::vector<int>(50, EMPTY)), {0}, 750, 750));
        EXPECT_TRUE(client->running()) << c.title;
        EXPECT_EQ(scratch.read("client-output"), c.log) << c.title;
        client->stop();
        // The next case starts from a folder without world/map.
        std::string map = scratch.at("world/map");
        if (rmdir(map.c_str()) != 0) unlink(map.c_str());
    }
}

// Every line leaves the client as it is logged, so a log kept in a file is
// whole even when the client is ended.
TEST_F(Window, TheLogReachesAFileWhenTheClientIsEnded) {
    writePatternWorld(scratch);
    ASSERT_NO_FATAL_FAILURE(startClient(false));
    ASSERT_EQ(kill(client->pid(), SIGTERM), 0);
    for (int i = 0; i < 600 && client->running(); ++i) usleep(50000);
    EXPECT_FALSE(client->running());
    EXPECT_EQ(scratch.read("client-output"), FIVE_LINES);
}

TEST_F(Window, BinaryBytesAndALongModListStillShowTheWorld) {
    auto cells = writePatternWorld(scratch);
    // NUL bytes inside the tokens are dropped; whatever follows the 50th line
    // lies outside the grid.
    std::string map = scratch.read("world/map"), withNuls;
    for (char c : map) withNuls += c >= '0' && c <= '9' ? std::string(1, c) + '\0' : std::string(1, c);
    scratch.write("world/map", withNuls + std::string("\xff\x80 \x01\n9\0 \xfe 3 ", 12));
    std::string list = std::string("\x80\xfe\x01\n", 4);
    for (int i = 0; i < 4999; ++i) list += "missing" + std::to_string(i) + "\n";
    scratch.write("game/mods", list + "t\n");
    ASSERT_NO_FATAL_FAILURE(startClient());
    expectPicture(expectedPicture(cells, TEST_COLOURS, 750, 750));
    EXPECT_TRUE(client->running());
    EXPECT_EQ(scratch.read("client-output"), FIVE_LINES);
}

// Started with its standard descriptors closed (as some service managers
// start programs), the client holds /dev/null there, so neither its files
// nor its connection to the display take their place and receive its log.
TEST_F(Window, StartedWithItsStandardDescriptorsClosedItHoldsTheNullDeviceThere) {
    auto cells = writePatternWorld(scratch);
    ASSERT_NO_FATAL_FAILURE(startClient(false, "<&- >&- 2>&-"));
    expectPicture(expectedPicture(cells, TEST_COLOURS, 750, 750));
    for (int fd = 0; fd <= 2; ++fd) {
        char target[256] = {};
        std::string link = "/proc/" + std::to_string(client->pid()) + "/fd/" + std::to_string(fd);
        EXPECT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << link;
        EXPECT_STREQ(target, "/dev/null") << link;
    }
}

TEST_F(Window, ShowsTheWorldTheServerGenerated) {
    scratch.installBundle();
    Outcome generated = run({SERVER}, scratch.path(), {SANITIZER_OPTIONS});
    ASSERT_EQ(generated.exitCode, 0);
    auto cells = mapIds(scratch.read("world/map"));
    ASSERT_NE(cells[0][0], EMPTY);
    ASSERT_NO_FATAL_FAILURE(startClient());
    expectPicture(expectedPicture(cells, modColours(scratch.read("mods/fernwickvale")), 750, 750));
}
