// The developer tools: what they tell a user who cannot go on yet, how the
// test command counts, and every shell script of the tree as the checkers of
// its shell read it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Every shell script of the tree as its shell reads it: shellcheck, as the
// shell its first line (or a sourced file's shellcheck directive) names, and
// checkbashisms on those that any /bin/sh must run (`kill -s 0`, not
// `kill -0`). The bash scripts say bash in their first line, where
// checkbashisms has nothing to find.
TEST(Tools, EveryShellScriptPassesShellcheckAndTheShScriptsCheckbashisms) {
    const std::string root = SOURCE_DIR;
    Outcome listed = run({"git", "-C", root, "ls-files"}, "/");
    if (listed.exitCode != 0)
        listed = run({"sh", "-c", "find . -path './build*' -prune -o -name .git -prune -o -type f -print | sed 's|^\\./||'"},
                     root);
    ASSERT_EQ(listed.exitCode, 0);
    std::vector<std::string> sh, bash;
    for (size_t start = 0, end; (end = listed.output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string name = listed.output.substr(start, end - start);
        const std::string head = readFile(root + "/" + name).substr(0, 200);
        const std::string first = head.substr(0, head.find('\n'));
        const bool sourced = name.size() > 3 && name.compare(name.size() - 3, 3, ".sh") == 0;
        if (first == "#!/bin/sh" || (sourced && head.find("# shellcheck shell=sh\n") != std::string::npos))
            sh.push_back(name);
        else if (first == "#!/usr/bin/env bash" || first == "#!/bin/bash" ||
                 (sourced && head.find("# shellcheck shell=bash\n") != std::string::npos))
            bash.push_back(name);
        else if (first.compare(0, 2, "#!") == 0 && first.find("sh") != std::string::npos)
            ADD_FAILURE() << name << " starts with " << first << ", which this test does not know";
        else if (sourced)
            ADD_FAILURE() << name << " names no shell (# shellcheck shell=sh or bash)";
    }
    // The launcher, the installed package's test and the test command itself.
    for (const char* known : {"packaging/fernwickvale.in", "debian/tests/smoke"})
        EXPECT_NE(std::find(sh.begin(), sh.end(), known), sh.end()) << known << " is not checked as sh";
    EXPECT_NE(std::find(bash.begin(), bash.end(), "tools/test"), bash.end()) << "tools/test is not checked as bash";

    for (const std::vector<std::string>* scripts : {&sh, &bash}) {
        const std::string shell = scripts == &sh ? "sh" : "bash";
        for (const std::string& script : *scripts) {
            // From the root, so that the scripts' `# shellcheck source=` paths resolve.
            Outcome checked = run(withErrors({"shellcheck", "-x", "-s", shell, script}), root);
            EXPECT_EQ(checked.exitCode, 0) << script << "\n" << checked.output;
        }
    }
    if (run({"sh", "-c", "command -v checkbashisms"}, "/").exitCode != 0)
        GTEST_SKIP() << "checkbashisms is not installed (tools/setup test installs devscripts)";
    for (const std::string& script : sh) {
        Outcome checked = run(withErrors({"checkbashisms", "--posix", script}), root);
        EXPECT_EQ(checked.exitCode, 0) << script << "\n" << checked.output;
        EXPECT_EQ(checked.output, "") << script;
    }
}
