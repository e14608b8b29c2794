// What the developer tools tell a user who cannot go on yet.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

// tools/play without a display: root is told the command that installs
// xvfb-run, any other user which package to ask for, and no apt-get.
TEST(Tools, PlayWithoutADisplayTellsRootWhatToInstallAndOthersWhatToAskFor) {
    if (geteuid() != 0) GTEST_SKIP() << "runs tools/play as root and as another user, so it needs root";
    // A copy that the other user can read wherever the checkout lies: the
    // script reads nothing else before it looks for a display.
    Scratch scratch;
    scratch.write("tools/play", readFile(std::string(SOURCE_DIR) + "/tools/play"));
    for (const std::string& path : {scratch.path(), scratch.at("tools"), scratch.at("tools/play")})
        ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
    const std::vector<std::string> play = {"env", "-u", "DISPLAY", "bash", scratch.at("tools/play")};
    struct Case {
        std::vector<std::string> as;
        bool root;
    };
    for (const Case& c : {Case{{}, true}, Case{{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, false}}) {
        std::vector<std::string> argv = c.as;
        argv.insert(argv.end(), play.begin(), play.end());
        Outcome outcome = run(withErrors(argv), "/");
        EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
        EXPECT_NE(outcome.output.find("xvfb-run -a bash tools/play"), std::string::npos) << outcome.output;
        if (c.root) {
            EXPECT_NE(outcome.output.find("apt-get install xvfb"), std::string::npos) << outcome.output;
        } else {
            EXPECT_NE(outcome.output.find("the Debian package xvfb"), std::string::npos) << outcome.output;
            EXPECT_EQ(outcome.output.find("apt-get"), std::string::npos) << outcome.output;
        }
    }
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
