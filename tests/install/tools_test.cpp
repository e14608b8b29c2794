// The developer tools: what they tell a user who cannot go on yet, how the
// test command counts, and every shell script of the tree as the checkers of
// its shell read it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lines.h"
#include "process.h"
#include "scratch.h"

// tools/play without a display offers what works without one, the picture
// (a window on a virtual display would never end), and looks for a display
// before it installs, builds or writes anything.
TEST(Tools, PlayWithoutADisplayOffersThePictureAndStopsBeforeTouchingTheWorld) {
    // The game folder that tools/play plays in, whether or not a run has
    // made it yet.
    const std::string world = std::string(SOURCE_DIR) + "/play";
    struct stat before {};
    stat(world.c_str(), &before);
    const std::string listing = listingOf(world);
    Scratch scratch;
    Outcome outcome =
        run(withErrors({"env", "-u", "DISPLAY", "bash", std::string(SOURCE_DIR) + "/tools/play"}), scratch.path());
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

// The usage a tool's opening comment gives: its "# Usage:" line and the
// lines of three spaces' indent after it, without their "# ".
std::string usageComment(const std::string& script) {
    std::string usage;
    bool in = false;
    for (const std::string& line : linesOf(script)) {
        in = line.compare(0, 9, "# Usage: ") == 0 || (in && line.compare(0, 4, "#   ") == 0);
        if (in) usage += line.substr(2) + "\n";
    }
    return usage;
}

// --help prints the usage, the very text of the tool's Usage comment, and
// does nothing else: a copy of the tool alone (with the usage helper the
// others source), without the rest of the tree it would install from and
// build, answers it. An option that a tool does not know is refused with the
// usage, and taken neither for an output path nor for a count; tools/play
// alone hands its other arguments to the window. Every tool of tools/ is
// asked.
TEST(Tools, EveryToolAnswersHelpWithItsUsageAloneAndRefusesAnUnknownOption) {
    Outcome listed =
        run({"find", std::string(SOURCE_DIR) + "/tools", "-maxdepth", "1", "-type", "f", "-printf", "%f\\n"}, "/");
    ASSERT_EQ(listed.exitCode, 0);
    const std::vector<std::string> tools = linesOf(listed.output);
    EXPECT_NE(std::find(tools.begin(), tools.end(), "web"), tools.end()) << listed.output;
    for (const std::string& tool : tools) {
        const std::string script = readFile(std::string(SOURCE_DIR) + "/tools/" + tool);
        const std::string usage = usageComment(script);
        EXPECT_EQ(usage.compare(0, 7, "Usage: "), 0) << tool << " has no Usage comment";
        for (const char* argument : {"--help", "--bogus"}) {
            if (tool == "play" && argument == std::string("--bogus")) continue;
            Scratch scratch;
            scratch.write("tools/" + tool, script);
            scratch.write("tools/lib/usage.sh", readFile(std::string(SOURCE_DIR) + "/tools/lib/usage.sh"));
            const std::string before = scratch.listing("") + scratch.listing("tools");
            for (const char* display : {"DISPLAY=:0", "DISPLAY="}) {
                Outcome outcome =
                    run(withErrors({"bash", scratch.at("tools/" + tool), argument}), scratch.path(), {display});
                const bool help = std::string(argument) == "--help";
                EXPECT_EQ(outcome.exitCode, help ? 0 : 2) << tool << " " << argument << "\n" << outcome.output;
                EXPECT_EQ(outcome.output, usage) << tool << " " << argument;
                // "Usage: tools/NAME" or "Usage: bash tools/NAME", first.
                EXPECT_LE(outcome.output.find("tools/" + tool), 12u) << tool << " " << argument << "\n"
                                                                     << outcome.output;
                EXPECT_EQ(scratch.listing("") + scratch.listing("tools"), before) << tool << " " << argument;
            }
        }
    }
}

// The test command's closing lines name what failed in every kind of step,
// counted from the steps' real forms of output: real ctest runs, where a
// skipped test is counted as skipped, with the reason it gave, not as passed,
// and each failed test is named; a Google Test program run directly (as the
// aarch64 step runs one under qemu); Python's unittest (the web page's
// tests, each failed test named once, however many of its cases failed); the
// fuzzers' lines. A step that ended before its summary (ctest or the program
// killed, the fuzzers' build failed), or that printed a passing summary and
// then died, is a failure, named, not a step of no tests or a passed one; so
// is a sanitizer build whose programs lack a sanitizer. A file new in the
// temporary folders is named in a warning, and the tally's status is 1 when
// anything failed, 0 otherwise.
TEST(Tools, TheTestCommandNamesEveryFailedAndSkippedTestOfEveryStep) {
    Scratch scratch;
    auto gtestLike = [](const std::string& name, const std::string& body) {
        return "add_test(NAME " + name + " COMMAND sh -c \"echo '[ RUN      ] " + name + "'; " + body + "\")\n";
    };
    scratch.write("project/CMakeLists.txt",
                  "cmake_minimum_required(VERSION 3.18)\nproject(counts NONE)\nenable_testing()\n" +
                      gtestLike("Suite.Passes", "true") + gtestLike("Suite.Fails", "false") +
                      gtestLike("Suite.NeedsRoot",
                                "echo 'x.cpp:3: Skipped'; echo 'needs root (mount: Operation not "
                                "permitted)'; echo; echo '[  SKIPPED ] Suite.NeedsRoot (0 ms)'") +
                      gtestLike("Suite.WhenAsked",
                                "echo 'x.cpp:9: Skipped'; echo 'runs when asked for'; "
                                "echo '[  SKIPPED ] Suite.WhenAsked (0 ms)'; echo '[----------] 1 test'") +
                      "set_tests_properties(Suite.NeedsRoot Suite.WhenAsked PROPERTIES SKIP_REGULAR_EXPRESSION "
                      "\"\\\\[  SKIPPED \\\\]\")\n");
    // The start of a run whose ctest was killed before its summary, and one
    // killed after a passing summary.
    scratch.write("stopped/ctest-summary.log", "Test project /x/stopped\n    Start 1: Suite.Passes\n");
    scratch.write("died/ctest-summary.log",
                  "Test project /x/died\n1/1 Test #1: Suite.Passes ...   Passed    0.01 sec\n\n"
                  "100% tests passed, 0 tests failed out of 1\n");
    scratch.write("gtest-failed.log",
                  "[  FAILED  ] Node.Fails (0 ms)\n"
                  "[==========] 3 tests from 1 test suite ran. (1 ms total)\n"
                  "[  PASSED  ] 2 tests.\n[  FAILED  ] 1 test, listed below:\n"
                  "[  FAILED  ] Node.Fails\n\n 1 FAILED TEST\n");
    scratch.write("gtest-killed.log", "[ RUN      ] Node.Hangs\n");
    scratch.write("gtest-died.log",
                  "[==========] 2 tests from 1 test suite ran. (1 ms total)\n[  PASSED  ] 2 tests.\n");
    scratch.write("fuzz.log",
                  "fuzz modlist: ok, 1000 inputs in 30s, 200 edges covered\n"
                  "fuzz map: FAILED, 10 inputs in 30s, 100 edges covered\n==1==ERROR: AddressSanitizer\n");
    scratch.write("fuzz-unbuilt.log", "clang++: error: no such file\n");
    scratch.write("web.log",
                  "FAIL: test_a (page_test.PageTest.test_a) [one case]\n"
                  "FAIL: test_a (page_test.PageTest.test_a) [another case]\n"
                  "ERROR: test_b (page_test.PageTest.test_b)\nweb: 3 passed, 2 failed\n");
    scratch.write("web-no-browser.log", "web: Chromium did not start: no display\nweb: 0 passed, 1 failed\n");
    scratch.write("web-died.log", "web: 2 passed, 0 failed\n");
    // A program with a shift, which UBSan checks.
    scratch.write("program.c", "int main(int argc, char** argv) { (void)argv; return 1 << (argc + 30); }\n");
    scratch.makeDirectory("tmp");
    scratch.makeDirectory("shm");
    scratch.write("tmp/there-before", "");
    const std::string script =
        "set -eu; cmake -S project -B build >/dev/null; (cd build && ctest) > build/ctest-summary.log 2>&1 || true; "
        "mkdir sanitized; cc -fsanitize=address,undefined program.c -o sanitized/server; "
        "cc -fsanitize=address,undefined program.c -o sanitized/modcheck; cc program.c -o sanitized/render; "
        "r() { /usr/bin/python3 \"$0\" tally \"$@\"; }; "
        "export TEMPORARY_FOLDERS=\"$PWD/tmp:$PWD/shm\"; r start; "
        "r ctest build 8; r ctest stopped 0; r ctest build 8; r ctest died 137; "
        "r gtest aarch64 gtest-failed.log 1; r gtest aarch64 gtest-killed.log 137; r gtest aarch64 gtest-died.log 134; "
        "r fuzz fuzz.log 1; r fuzz fuzz-unbuilt.log 1; r fuzz fuzz.log 137; "
        "r unittest web web.log 1; r unittest web web-no-browser.log 1; r unittest web web-died.log 137; "
        "r sanitized sanitized server modcheck; r sanitized sanitized server render client; "
        "r pass; r fail 'the web build (the end of its log above)'; "
        ": >tmp/left; : >shm/sem.left; status=0; r close || status=$?; echo \"status $status\"; "
        "r start; r pass; r close";
    Outcome outcome =
        run(withErrors({"bash", "-c", script, std::string(SOURCE_DIR) + "/tools/lib/report.py"}), scratch.path());
    // ctest takes a test whose output holds Google Test's mark of a skip for
    // a skipped one, failed or not: the fixture's marks are shown otherwise.
    auto unmarked = [](std::string text) {
        for (size_t at; (at = text.find("[  SKIPPED ]")) != std::string::npos;) text.replace(at, 12, "[ (skipped) ]");
        return text;
    };
    EXPECT_EQ(outcome.exitCode, 0) << unmarked(outcome.output);
    const std::string reason =
        "  skipped in build: Suite.NeedsRoot: needs root (mount: Operation not permitted)\n"
        "  skipped in build: Suite.WhenAsked: runs when asked for\n";
    const std::string failure = "  failed in build: Suite.Fails (Failed)\n";
    EXPECT_EQ(
        unmarked(outcome.output),
        reason + reason + failure +
            "  failed: the tests of stopped: ctest printed no summary (its output above ends where it stopped)\n" +
            failure +
            "  failed: the tests of died: ctest ended with status 137 after its summary (its output above)\n"
            "  failed: in aarch64: Node.Fails\n"
            "  failed: aarch64: ended (status 137) before the summary of its tests (its output above ends where "
            "it stopped)\n"
            "  failed: aarch64: status 134 (its output above)\n"
            "  failed: fuzzing map (its report above)\n"
            "  failed: fuzzing: ended (status 1) before any harness's result (its output above)\n"
            "  failed: fuzzing map (its report above)\n"
            "  failed: in web: test_a\n  failed: in web: test_b\n"
            "  failed: web: status 1, 1 failed (its output above)\n"
            "  failed: web: status 137, 0 failed (its output above)\n"
            "  failed: sanitized: no program client to check for the sanitizers (No such file or directory)\n"
            "  failed: sanitized was built without the sanitizers: render (no address and no undefined)\n"
            "  failed: the web build (the end of its log above)\n"
            "  warning: new in /tmp or /dev/shm since the run began (left by a test, or made meanwhile by "
            "another program): " +
            scratch.at("shm/sem.left") + " " + scratch.at("tmp/left") +
            "\n"
            "all: 16 passed, 17 failed, 4 skipped\n"
            "status 1\n"
            "all: 1 passed, 0 failed, 0 skipped\n");
}

// A tree of the test command and stand-ins for its steps: a project whose
// sanitizer build leaves render without the sanitizers and whose two tests
// pass, an aarch64 step that prints a passing summary and then dies, a web
// build that fails and a page test program that says what it was asked.
void writeStandInTree(const Scratch& scratch) {
    for (const char* kept : {"tools/test", "tools/lib/report.py", "tools/lib/usage.sh", "tools/lib/named_tests.sh"})
        scratch.write(std::string("tree/") + kept, readFile(std::string(SOURCE_DIR) + "/" + kept));
    const std::string done = "#!/bin/sh\nexit 0\n";
    for (const char* standIn : {"tools/setup", "tools/format", "tidy", "tools/lib/piuparts_base"})
        scratch.write(std::string("tree/") + (standIn == std::string("tidy") ? "tools/tidy" : standIn), done);
    scratch.write("tree/tools/test-aarch64",
                  "#!/bin/sh\necho '[==========] 2 tests from 1 test suite ran. (1 ms total)'\n"
                  "echo '[  PASSED  ] 2 tests.'\nkill -9 $$\n");
    scratch.write("tree/tools/fuzz", "#!/bin/sh\necho 'fuzz map: ok, 10 inputs in 1s, 10 edges covered'\n");
    scratch.write("tree/tools/web", "#!/bin/sh\necho 'emcc: not found'\nexit 1\n");
    scratch.write("tree/bundle/game/mods", "fernwickvale\n");
    scratch.write("tree/bundle/mods/fernwickvale", "air #000000\n");
    scratch.write("tree/main.c", "int main(int argc, char** argv) { (void)argv; return 1 << (argc + 30); }\n");
    scratch.write("tree/CMakeLists.txt",
                  "cmake_minimum_required(VERSION 3.18)\nproject(standin C)\n"
                  "option(BUILD_TESTS \"\" ON)\noption(BUILD_CLIENT \"\" ON)\noption(SANITIZE \"\" OFF)\n"
                  "set(CMAKE_EXPORT_COMPILE_COMMANDS ON)\n"
                  "if(SANITIZE)\n  add_compile_options(-fsanitize=address,undefined)\n"
                  "  add_link_options(-fsanitize=address,undefined)\nendif()\n"
                  "foreach(program server modcheck render)\n  add_executable(${program} main.c)\n"
                  "  install(TARGETS ${program} DESTINATION lib/games/fernwickvale)\nendforeach()\n"
                  "target_compile_options(render PRIVATE -fno-sanitize=all)\n"
                  "target_link_options(render PRIVATE -fno-sanitize=all)\n"
                  "if(BUILD_CLIENT)\n  add_executable(client main.c)\nendif()\n"
                  "install(DIRECTORY bundle/game bundle/mods DESTINATION share/games/fernwickvale)\n"
                  "enable_testing()\nif(BUILD_TESTS)\n  add_test(NAME Standin.Passes COMMAND server)\n"
                  "  add_test(NAME Standin.Other COMMAND server)\nendif()\n");
    scratch.write("tree/tests/web/page_test.py",
                  "import sys\n\n\nclass PageTest:\n    def test_stand_in(self):\n        pass\n\n\n"
                  "print('the page tests ran with ' + sys.argv[-1])\n");
    ASSERT_EQ(run({"chmod", "-R", "+x", scratch.at("tree/tools")}, "/").exitCode, 0);
}

// The test command itself, in a tree of stand-ins: each planted fault is
// named in the closing lines, and the status is not 0.
TEST(Tools, TheTestCommandFailsForAFailedStepAPassThatDiedAndAnUnsanitizedBuild) {
    Scratch scratch;
    writeStandInTree(scratch);
    Outcome outcome = run(withErrors({"bash", scratch.at("tree/tools/test")}), scratch.path());
    EXPECT_NE(outcome.exitCode, 0) << outcome.output;
    // The closing lines, less a warning of what other programs of the
    // machine may have left in /tmp meanwhile.
    std::string lines;
    for (const std::string& line : linesOf(outcome.output))
        if (line.compare(0, 10, "  failed: ") == 0 || line.compare(0, 11, "  skipped: ") == 0 ||
            line.compare(0, 5, "all: ") == 0)
            lines += line + "\n";
    EXPECT_EQ(lines,
              "  failed: build-sanitize was built without the sanitizers: render (no address and no undefined)\n"
              "  failed: aarch64: status 137 (its output above)\n"
              "  failed: the web build (the end of its log above)\n"
              "all: 13 passed, 3 failed, 0 skipped\n")
        << outcome.output;
}

// tools/test NAME... builds and runs the named tests alone: a ctest test, a
// suite of them, a test of the page by its method's name; a name of no test
// is refused before anything runs, and --list names them all.
TEST(Tools, TheTestCommandRunsTheNamedTestsAloneAndRefusesANameOfNoTest) {
    Scratch scratch;
    writeStandInTree(scratch);
    scratch.write("tree/tools/web", "#!/bin/sh\nexit 0\n");
    const std::string test = scratch.at("tree/tools/test");
    Outcome named = run(withErrors({"bash", test, "Standin.Passes", "test_stand_in"}), scratch.path());
    EXPECT_EQ(named.exitCode, 0) << named.output;
    EXPECT_NE(named.output.find("100% tests passed, 0 tests failed out of 1\n"), std::string::npos) << named.output;
    EXPECT_EQ(named.output.find("Standin.Other"), std::string::npos) << named.output;
    EXPECT_NE(named.output.find("the page tests ran with test_stand_in\n"), std::string::npos) << named.output;
    Outcome suite = run(withErrors({"bash", test, "Standin"}), scratch.path());
    EXPECT_NE(suite.output.find("100% tests passed, 0 tests failed out of 2\n"), std::string::npos) << suite.output;
    EXPECT_EQ(suite.output.find("the page tests ran"), std::string::npos) << suite.output;
    Outcome unknown = run(withErrors({"bash", test, "Standin.Passes", "Standin.Nothing"}), scratch.path());
    EXPECT_EQ(unknown.exitCode, 2) << unknown.output;
    EXPECT_NE(unknown.output.find("tools/test: no test is named Standin.Nothing (bash tools/test --list"),
              std::string::npos)
        << unknown.output;
    EXPECT_EQ(unknown.output.find("tests passed"), std::string::npos) << unknown.output;
    Outcome listed = run({"bash", test, "--list"}, scratch.path());
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, "Standin.Passes\nStandin.Other\ntest_stand_in\n");
}

// The web build's sources come from the archive that the machine's own apt
// lists name for its release, in both forms of list: its own suite alone,
// as deb-src, the other fields of a deb822 stanza (a key over several lines
// included) kept as they are.
TEST(Tools, TheWebSourcesComeFromTheMachinesOwnArchiveForItsReleaseAlone) {
    Scratch scratch;
    scratch.write("apt/sources.list",
                  "# deb http://commented/debian bookworm main\n"
                  "deb http://mirror/debian bookworm main contrib\n"
                  "deb [signed-by=/k.gpg] http://mirror/debian bookworm-updates main\n"
                  "deb-src http://mirror/debian bookworm main\n"
                  "deb http://security/debian-security bookworm-security main\n");
    scratch.write("apt/sources.list.d/extra.list", "deb  [arch=amd64]  http://other/debian  bookworm  main\n");
    scratch.write("apt/sources.list.d/off.list.disabled", "deb http://off/debian bookworm main\n");
    scratch.write("apt/sources.list.d/debian.sources",
                  "Types: deb\nURIs: http://mirror/debian\nSuites: bookworm bookworm-updates\nComponents: main\n"
                  "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n -----END PGP PUBLIC KEY BLOCK-----\n\n"
                  "Types: deb\nURIs: http://security/debian-security\nSuites: bookworm-security\n"
                  "Components: main\n");
    scratch.makeDirectory("out");
    Outcome outcome = run(withErrors({"/usr/bin/python3", std::string(SOURCE_DIR) + "/tools/lib/source_lists.py",
                                      scratch.at("apt"), "bookworm", scratch.at("out/list"), scratch.at("out/parts")}),
                          scratch.path());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(scratch.read("out/list"),
              "deb-src http://mirror/debian bookworm main contrib\n"
              "deb-src [arch=amd64] http://other/debian bookworm main\n");
    EXPECT_EQ(scratch.listing("out/parts"), "debian.sources\n");
    EXPECT_EQ(scratch.read("out/parts/debian.sources"),
              "Types: deb-src\nURIs: http://mirror/debian\nSuites: bookworm\nComponents: main\n"
              "Signed-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n -----END PGP PUBLIC KEY BLOCK-----\n\n");
}

// The tools' private X server is started again when Xvfb ends without
// naming a display (as one was seen to among many starting at once), and
// asked to end when the tool is done. A stand-in Xvfb gives up once.
TEST(Tools, ThePrivateDisplayIsStartedAgainWhenXvfbGivesUp) {
    Scratch scratch;
    scratch.write("bin/Xvfb",
                  "#!/bin/sh\necho start >>\"$STARTS\"\n[ \"$(wc -l <\"$STARTS\")\" -gt 1 ] || exit 1\n"
                  "echo 7 >&3\ntrap 'echo ended >>\"$STARTS\"; exit 0' TERM\nwhile :; do sleep 0.05; done\n");
    ASSERT_EQ(run({"chmod", "+x", scratch.at("bin/Xvfb")}, "/").exitCode, 0);
    scratch.makeDirectory("work");
    Outcome outcome =
        run(withErrors({"bash", "-c",
                        "set -eu; PATH=\"$PWD/bin:$PATH\"; STARTS=\"$PWD/starts\"; export STARTS; . \"$0\"; "
                        "start_private_display work; echo \"DISPLAY=$DISPLAY\"; stop_private_display",
                        std::string(SOURCE_DIR) + "/tools/lib/display.sh"}),
            scratch.path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(outcome.output, "DISPLAY=:7\n");
    EXPECT_EQ(scratch.read("starts"), "start\nstart\nended\n");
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
        listed =
            run({"sh", "-c", "find . -path './build*' -prune -o -name .git -prune -o -type f -print | sed 's|^\\./||'"},
                root);
    ASSERT_EQ(listed.exitCode, 0);
    std::vector<std::string> sh, bash;
    for (const std::string& name : linesOf(listed.output)) {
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
