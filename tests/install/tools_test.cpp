// What the developer tools tell a user who cannot go on yet.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

// tools/play without a display offers what works without one, the picture
// (a window on a virtual display would never end), and looks for a display
// before it installs, builds or writes anything.
TEST(Tools, PlayWithoutADisplayOffersThePictureAndStopsBeforeTouchingTheWorld) {
    // The real bundle/, which tools/play plays in, not the tests' copy.
    const std::string world = std::string(SOURCE_DIR) + "/bundle/world";
    struct stat before {};
    stat(world.c_str(), &before);
    const std::string listing = listingOf(world);
    Scratch scratch;
    Outcome outcome = run(withErrors({"env", "-u", "DISPLAY", "bash", std::string(SOURCE_DIR) + "/tools/play"}),
                          scratch.path());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.output.find("no display"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("save the new world as a picture:\n  bash tools/play --picture\n"), std::string::npos)
        << outcome.output;
    EXPECT_EQ(outcome.output.find("xvfb-run"), std::string::npos) << outcome.output;
    struct stat after {};
    stat(world.c_str(), &after);
    EXPECT_EQ(listingOf(world), listing);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// --help prints the usage and does nothing else: a copy of the tool alone,
// without the rest of the tree it would install from and build, answers it.
TEST(Tools, PlayAndTestAnswerHelpWithTheirUsageAlone) {
    for (const char* tool : {"play", "test"}) {
        Scratch scratch;
        scratch.write(std::string("tools/") + tool, readFile(std::string(SOURCE_DIR) + "/tools/" + tool));
        for (const char* display : {"DISPLAY=:0", "DISPLAY="}) {
            Outcome outcome = run({"bash", scratch.at(std::string("tools/") + tool), "--help"}, scratch.path(), {display});
            EXPECT_EQ(outcome.exitCode, 0) << tool << "\n" << outcome.output;
            const std::string usage = std::string("Usage: bash tools/") + tool;
            EXPECT_EQ(outcome.output.compare(0, usage.size(), usage), 0)
                << tool << "\n" << outcome.output;
            EXPECT_EQ(scratch.listing(""), "tools\n") << tool;
            EXPECT_EQ(scratch.listing("tools"), std::string(tool) + "\n") << tool;
        }
    }
}

// The test command's closing line counts the tests of real ctest runs: a
// skipped test is counted as skipped, with the reason it gave, not as passed.
TEST(Tools, TheTestCommandCountsSkippedTestsApartWithTheirReasons) {
    Scratch scratch;
    auto gtestLike = [](const std::string& name, const std::string& body) {
        return "add_test(NAME " + name + " COMMAND sh -c \"echo '[ RUN      ] " + name + "'; " + body + "\")\n";
    };
    scratch.write("project/CMakeLists.txt",
                  "cmake_minimum_required(VERSION 3.18)\nproject(counts NONE)\nenable_testing()\n" +
                      gtestLike("Suite.Passes", "true") + gtestLike("Suite.Fails", "false") +
                      gtestLike("Suite.NeedsRoot", "echo 'x.cpp:3: Skipped'; echo 'needs root (mount: Operation not "
                                                   "permitted)'; echo; echo '[  SKIPPED ] Suite.NeedsRoot (0 ms)'") +
                      "set_tests_properties(Suite.NeedsRoot PROPERTIES SKIP_REGULAR_EXPRESSION \"\\\\[  SKIPPED \\\\]\")\n");
    const std::string script =
        "set -eu; cmake -S project -B build >/dev/null; (cd build && ctest) > build/ctest-summary.log 2>&1 || true; "
        ". \"$0\"; passed=0 failed=0 skipped=0 reasons=''; add_ctest_counts build; add_ctest_counts build; "
        "print_counts";
    Outcome outcome =
        run(withErrors({"bash", "-c", script, std::string(SOURCE_DIR) + "/tools/lib/ctest_counts.sh"}), scratch.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    const std::string reason = "  skipped in build: Suite.NeedsRoot: needs root (mount: Operation not permitted)\n";
    EXPECT_EQ(outcome.output, reason + reason + "all: 2 passed, 2 failed, 2 skipped\n");
}
