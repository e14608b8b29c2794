// The mod checker run as a program on broken and clean game folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

namespace {

const std::string MODCHECK = MODCHECK_PATH;
const std::string BUNDLED_MOD = readFile(std::string(BUNDLE_DIR) + "/mods/fernwickvale");

Outcome check(const Scratch& scratch) {
    // A checker that waited on a FIFO would be ended by the bound and fail.
    return run({"timeout", "-s", "KILL", "60", MODCHECK, scratch.path()}, "/");
}

struct Broken {
    const char* title;
    std::string list;  // game/mods; "-" leaves it missing
    std::string mod;   // mods/fernwickvale; "-" leaves it missing
    // Lines of the findings that must be there: each starts with its
    // PATH:LINE and holds the words given after it.
    std::vector<std::vector<std::string>> findings;
};

}  // namespace

TEST(ModCheck, ACleanFolderHasNoFindingsAndShowsTheTable) {
    Scratch scratch;
    scratch.installBundle();
    Outcome outcome = check(scratch);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output.find("warning:"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("   0  unknown               #000000  (built in)\n"), std::string::npos);
    EXPECT_NE(outcome.output.find("   5  fernwickvale:bedrock  #2A2A2E  mods/fernwickvale:5\n"), std::string::npos);
    EXPECT_NE(outcome.output.find("\nmodcheck: 0 findings; 1 of 1 listed mod loaded; 6 nodes registered"),
              std::string::npos);
}

TEST(ModCheck, BrokenFoldersAreExplainedAtTheLineThatCausesIt) {
    const std::string longWord(120, 'w');
    std::string crowded;
    for (int i = 0; i < 1005; ++i) crowded += "n" + std::to_string(i) + " #010203\n";
    const Broken cases[] = {
        {"no mod list", "-", BUNDLED_MOD,
         {{"game/mods:1:", "does not exist", "no mod is loaded"},
          {"game/mods:1:", "no mod defines \"fernwickvale:air\"", "black"}}},
        {"a last line without its line feed", "fernwickvale", BUNDLED_MOD,
         {{"game/mods:1:", "no line feed", "\"fernwickvale\"", "not loaded"}}},
        {"CR LF line ends", "fernwickvale\r\n", BUNDLED_MOD,
         {{"game/mods:1:", "\"fernwickvale\\r\"", "carriage return"}}},
        {"a trailing space", "fernwickvale \n", BUNDLED_MOD, {{"game/mods:1:", "ends with a space"}}},
        {"a leading tab", "\tfernwickvale\n", BUNDLED_MOD, {{"game/mods:1:", "begins with a tab"}}},
        {"a typo", "fernwickvlae\n", BUNDLED_MOD,
         {{"game/mods:1:", "mods/fernwickvlae does not exist", "did you mean \"fernwickvale\"?"},
          {"game/mods:1:", "no mod defines \"fernwickvale:bedrock\""}}},
        {"a mod listed twice", "fernwickvale\nfernwickvale\n", BUNDLED_MOD,
         {{"game/mods:2:", "listed again (first on line 1)"}}},
        {"names the confinement rules skip", "fernwickvale\n../outside\n..\n" + std::string(95, 'n') + "\n",
         BUNDLED_MOD,
         {{"game/mods:2:", "\"../outside\" is skipped", "may not contain \"/\""},
          {"game/mods:3:", "\"..\" is skipped"},
          {"game/mods:4:", "is skipped: longer than 94 characters"}}},
        {"a line without a space", "fernwickvale\n", "air #8EC8F0\n#3FA33F\n",
         {{"mods/fernwickvale:2:", "no space", "\"fernwickvale:air\" (id 2)", "name of line 1"}}},
        {"an empty line", "fernwickvale\n", "air #8EC8F0\n\n",
         {{"mods/fernwickvale:2:", "empty line registers one more node", "\"fernwickvale:air\" (id 2)"}}},
        {"two spaces and a space after the colour", "fernwickvale\n", "air  #8EC8F0\ngrass #3FA33F \n",
         {{"mods/fernwickvale:1:", "name is empty", "\"fernwickvale:\" (id 1)"},
          {"mods/fernwickvale:2:", "space after the colour", "\"fernwickvale:#3FA33F\""}}},
        {"colours that are not six digits", "fernwickvale\n", "air #8EC8F0\ngrass #3FA33\ndirt #8B5A\nsand #FFFF2Z\n",
         {{"mods/fernwickvale:2:", "\"#3FA33\"", "red 3F, green A3, blue 03 (from \"3\")"},
          {"mods/fernwickvale:3:", "red 8B, green 5A, blue keeps 03 from line 2"},
          {"mods/fernwickvale:4:", "blue 02 (from \"2Z\")"}}},
        {"a first colour that converts nothing", "fernwickvale\n", "air #zzzzzz\n",
         {{"mods/fernwickvale:1:", "red keeps 00, since no earlier line set it"}}},
        {"a word over 99 characters", "fernwickvale\n", longWord + " #010203\n",
         {{"mods/fernwickvale:1:", "longer than 99 characters"}}},
        {"control and non-ASCII bytes in a name", "fernwickvale\n", "a\x01r #010203\nd\xc3\xa9 #010203\n",
         {{"mods/fernwickvale:1:", "\"a\\x01r\" holds control bytes"},
          {"mods/fernwickvale:2:", "\"d\\xC3\\xA9\" holds non-ASCII bytes"}}},
        {"a name registered twice", "fernwickvale\n", BUNDLED_MOD + "air #000000\n",
         {{"mods/fernwickvale:6:", "already registered at mods/fernwickvale:1 (id 1)", "not this one (id 6)"}}},
        {"text after the last line feed", "fernwickvale\n", BUNDLED_MOD + "lava #FF0000",
         {{"mods/fernwickvale:6:", "\"lava #FF0000\"", "no line feed", "registers nothing"}}},
        {"a full registry", "fernwickvale\n", BUNDLED_MOD + crowded,
         {{"mods/fernwickvale:1000:", "registry is full"}}},
        {"more findings in a file than are shown", "fernwickvale\n", BUNDLED_MOD + std::string(60, '\n'),
         {{"mods/fernwickvale:55:", "empty line"}, {"mods/fernwickvale:65:", "10 more findings in this file are not shown"}}},
        {"a mod without the generator's nodes", "fernwickvale\n", "air #8EC8F0\n",
         {{"game/mods:1:", "no mod defines \"fernwickvale:stone\""}}},
    };
    for (const Broken& c : cases) {
        Scratch scratch;
        scratch.makeDirectory("world");
        if (c.list != "-") scratch.write("game/mods", c.list);
        if (c.mod != "-") scratch.write("mods/fernwickvale", c.mod);
        const std::string before = scratch.listing("") + scratch.listing("game") + scratch.listing("mods");
        Outcome outcome = check(scratch);
        EXPECT_EQ(outcome.exitCode, 1) << c.title << "\n" << outcome.output;
        for (const auto& finding : c.findings) {
            bool found = false;
            size_t start = 0;
            for (size_t end; !found && (end = outcome.output.find('\n', start)) != std::string::npos; start = end + 1) {
                std::string line = outcome.output.substr(start, end - start);
                found = line.compare(0, finding[0].size(), finding[0]) == 0 &&
                        line.find(": warning: ") != std::string::npos;
                for (size_t i = 1; found && i < finding.size(); ++i) found = line.find(finding[i]) != std::string::npos;
            }
            EXPECT_TRUE(found) << c.title << ": no line " << finding[0] << " ... " << finding.back() << " in\n"
                               << outcome.output;
        }
        EXPECT_EQ(scratch.listing("") + scratch.listing("game") + scratch.listing("mods"), before)
            << c.title << ": the checker wrote into the folder";
    }
}

TEST(ModCheck, FifosAndDevicesAreReportedWithoutWaiting) {
    for (const char* path : {"game/mods", "mods/fernwickvale"}) {
        Scratch scratch;
        scratch.installBundle();
        unlink(scratch.at(path).c_str());
        ASSERT_EQ(mkfifo(scratch.at(path).c_str(), 0644), 0);
        Outcome outcome = check(scratch);
        EXPECT_EQ(outcome.exitCode, 1) << path;
        EXPECT_NE(outcome.output.find("is a FIFO, which the programs refuse to read"), std::string::npos)
            << outcome.output;
    }
    Scratch scratch;
    scratch.installBundle();
    unlink(scratch.at("mods/fernwickvale").c_str());
    ASSERT_EQ(symlink("/dev/zero", scratch.at("mods/fernwickvale").c_str()), 0);
    Outcome outcome = check(scratch);
    EXPECT_NE(outcome.output.find("game/mods:1: warning: the mod \"fernwickvale\" loads nothing: mods/fernwickvale "
                                  "is a character device"),
              std::string::npos)
        << outcome.output;
}

TEST(ModCheck, AWrongInvocationExitsWith2) {
    Scratch scratch;
    scratch.installBundle();
    struct Case {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{scratch.path(), scratch.path()}, 2},
        {{scratch.at("no-such-folder")}, 2},
        {{"--frobnicate"}, 2},
        {{"--help"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {MODCHECK};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(run(argv, scratch.path()).exitCode, c.status) << c.arguments[0];
    }
    // Without an argument it checks the working directory.
    EXPECT_EQ(run({MODCHECK}, scratch.path()).exitCode, 0);
}
