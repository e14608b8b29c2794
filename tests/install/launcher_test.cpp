// The game as installed: `cmake --install` into a scratch prefix, played
// through its launcher with a scratch home on a private X server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "display.h"
#include "picture.h"
#include "process.h"
#include "scratch.h"

namespace {

class Installed : public testing::Test {
protected:
    void SetUp() override {
        Outcome installed = run({"cmake", "--install", BUILD_DIR, "--prefix", scratch.at("prefix")}, scratch.path());
        ASSERT_EQ(installed.exitCode, 0) << installed.output;
        launcher = scratch.at("prefix/games/fernwickvale");
        scratch.makeDirectory("home");
        data = scratch.at("home/.local/share/fernwickvale");
    }

    // The environment of a player: a home of their own, no data folder set.
    std::vector<std::string> player(const std::string& display) const {
        return {"HOME=" + scratch.at("home"), "XDG_DATA_HOME=", "DISPLAY=" + display, SANITIZER_OPTIONS};
    }

    // Starts the launcher, waits for its window and checks that it shows the
    // world of the data folder in the colours of its mod.
    void expectTheWorldShown(const VirtualDisplay& display, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv = {launcher};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Child game(argv, scratch.path(), player(display.name()), scratch.at("game-output"));
        std::string window = display.findWindow("Fernwickvale");
        ASSERT_FALSE(window.empty()) << readFile(scratch.at("game-output"));
        display.moveWindow(window, 0, 0);
        Image expected = expectedPicture(mapIds(readFile(data + "/world/map")),
                                         modColours(readFile(data + "/mods/fernwickvale")), 750, 750);
        EXPECT_EQ(difference(waitForPicture(display, window, expected), expected), "");
        EXPECT_TRUE(game.running());
    }

    Scratch scratch;
    std::string launcher, data;
};

}  // namespace

TEST_F(Installed, PlaysInThePlayersFolderAndKeepsWhatThePlayerChanged) {
    VirtualDisplay display(scratch.path());
    ASSERT_FALSE(display.name().empty());
    ASSERT_NO_FATAL_FAILURE(expectTheWorldShown(display));
    EXPECT_EQ(listingOf(data), "game\nmods\nworld\n");
    EXPECT_EQ(listingOf(data + "/world"), "map\nseed\n");
    EXPECT_EQ(readFile(data + "/mods/fernwickvale"), readFile(std::string(BUNDLE_DIR) + "/mods/fernwickvale"));

    // The player's own colours and mod list stay theirs on the next runs.
    const std::string edited = "air #FF00FF\ngrass #00FF00\ndirt #8B5A2B\nstone #7F7F7F\nbedrock #2A2A2E\n";
    {
        FILE* mod = fopen((data + "/mods/fernwickvale").c_str(), "w");
        ASSERT_NE(mod, nullptr);
        fputs(edited.c_str(), mod);
        fclose(mod);
    }
    ASSERT_NO_FATAL_FAILURE(expectTheWorldShown(display));
    EXPECT_EQ(readFile(data + "/mods/fernwickvale"), edited);

    // --show shows the world made last and makes none.
    const std::string shown = readFile(data + "/world/map"), seed = readFile(data + "/world/seed");
    ASSERT_NO_FATAL_FAILURE(expectTheWorldShown(display, {"--show"}));
    EXPECT_EQ(readFile(data + "/world/map"), shown);
    EXPECT_EQ(readFile(data + "/world/seed"), seed);

    // --check reads the player's folder.
    Outcome checked = run({launcher, "--check"}, scratch.path(), player(display.name()));
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    EXPECT_NE(checked.output.find("fernwickvale:air      #FF00FF  mods/fernwickvale:1"), std::string::npos)
        << checked.output;
    FILE* list = fopen((data + "/game/mods").c_str(), "w");
    ASSERT_NE(list, nullptr);
    fputs("fernwickvale\r\n", list);
    fclose(list);
    checked = run({launcher, "--check"}, scratch.path(), player(display.name()));
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.output.find("game/mods:1: warning: "), std::string::npos) << checked.output;
}

TEST_F(Installed, FailuresAreExplainedAndEndWithANonZeroStatus) {
    // Without a display nothing is made.
    Outcome headless = run(withErrors({"env", "-u", "DISPLAY", launcher}), scratch.path(), player(":0"));
    EXPECT_EQ(headless.exitCode, 1);
    EXPECT_NE(headless.output.find("no display to show the window on"), std::string::npos) << headless.output;
    EXPECT_NE(headless.output.find("xvfb-run"), std::string::npos) << headless.output;
    EXPECT_NE(access(data.c_str(), F_OK), 0) << "the folder was made without a display";

    scratch.write("a-file", "");
    struct Case {
        const char* title;
        std::vector<std::string> argv;
        std::vector<std::string> environment;
        int status;
        const char* words;
    } cases[] = {
        {"a folder that cannot be created", {launcher}, {"XDG_DATA_HOME=" + scratch.at("a-file"), "DISPLAY=:0"}, 1,
         "cannot create your game folder"},
        {"no world yet", {launcher, "--show"}, player(":0"), 1, "there is no world yet"},
        {"an unknown option", {launcher, "--seed"}, player(":0"), 2, "unknown option --seed"},
    };
    for (const Case& c : cases) {
        Outcome outcome = run(withErrors(c.argv), scratch.path(), c.environment);
        EXPECT_EQ(outcome.exitCode, c.status) << c.title << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.words), std::string::npos) << c.title << "\n" << outcome.output;
    }
    // A world that cannot be written: the server's ERROR line, then the launcher's word.
    scratch.makeDirectory("home/.local/share/fernwickvale/world/map");
    Outcome outcome = run(withErrors({launcher}), scratch.path(), player(":0"));
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Could not write \"world/map\": Is a directory"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("the world could not be made"), std::string::npos) << outcome.output;
}

// tools/play looks for a display before it installs, builds or writes anything.
TEST(Tools, PlayWithoutADisplayStopsBeforeTouchingTheWorld) {
    const std::string world = std::string(BUNDLE_DIR) + "/world";
    struct stat before {};
    stat(world.c_str(), &before);
    const std::string listing = listingOf(world);
    Scratch scratch;
    Outcome outcome = run(withErrors({"env", "-u", "DISPLAY", "bash", std::string(SOURCE_DIR) + "/tools/play"}),
                          scratch.path());
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_NE(outcome.output.find("no display"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("xvfb-run"), std::string::npos) << outcome.output;
    struct stat after {};
    stat(world.c_str(), &after);
    EXPECT_EQ(listingOf(world), listing);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}
