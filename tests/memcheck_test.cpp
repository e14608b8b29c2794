#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bundled_mod.h"
#include "display.h"
#include "numbered_nodes.h"
#include "pattern_world.h"
#include "process.h"
#include "scratch.h"

// The programs end to end under the memory checker: no invalid read or
// write, no use of an uninitialised value, no lost memory in the server or
// in render.

namespace {

// No debugger server: it would leave its pipes in /tmp.
const std::vector<std::string> MEMCHECK = {"valgrind",
                                           "--vgdb=no",
                                           "--error-exitcode=99",
                                           "--leak-check=full",
                                           "--suppressions=" MEMCHECK_SUPPRESSIONS,
                                           "--errors-for-leak-kinds=definite,indirect",
                                           "--track-origins=yes",
                                           "--log-file=memcheck.log"};

std::vector<std::string> underMemcheck(const std::string& program) {
    std::vector<std::string> argv = MEMCHECK;
    argv.push_back(program);
    return argv;
}

// The error reports in a memory checker log, each with its stack; "" when
// there are none.
std::string reportedErrors(const std::string& log) {
    static const std::regex error(
        "==[0-9]+== (Invalid (read|write|free)|.*uninitialised|Conditional jump|Syscall param|Mismatched|"
        ".*definitely lost in|.*indirectly lost in)[^\n]*(\n==[0-9]+== +[^ \n][^\n]*)*");
    std::string found;
    for (std::sregex_iterator it(log.begin(), log.end(), error), end; it != end; ++it) found += it->str() + "\n";
    return found;
}

}  // namespace

TEST(Memcheck, ServerRunsCleanlyWithTheBundleAndWithAFullRegistry) {
    for (bool crowded : {false, true}) {
        Scratch scratch;
        scratch.installBundle();
        if (crowded) {
            scratch.write("mods/big", numberedNodes(1500, "#123456"));
            scratch.write("game/mods", "fernwickvale\n../x\nbig\n");
        }
        Outcome outcome = run(underMemcheck(SERVER_PATH), scratch.path());
        EXPECT_EQ(outcome.exitCode, 0) << (crowded ? "full registry" : "bundle");
        EXPECT_EQ(reportedErrors(scratch.read("memcheck.log")), "");
    }
}

// A build without the client checks the server only.
#ifdef CLIENT_PATH
TEST(Memcheck, ClientShowsAWorldCleanly) {
    Scratch scratch;
    scratch.installBundle();
    ASSERT_EQ(run({SERVER_PATH}, scratch.path()).exitCode, 0);
    VirtualDisplay display(scratch.path());
    ASSERT_FALSE(display.name().empty());
    Child client(underMemcheck(CLIENT_PATH), scratch.path(), {display.environment()}, scratch.at("client-output"));
    // The checked client starts many times slower than a plain one.
    std::string window = display.findWindow("Fernwickvale", 240);
    ASSERT_FALSE(window.empty());
    display.moveWindow(window, 0, 0);
    // Wait until the bottom-left cell shows bedrock: the map was loaded and painted.
    bool painted = false;
    for (int attempt = 0; attempt < 4800 && !painted; ++attempt) {
        Image shown;
        painted = display.capture(window, shown) && shown.width >= 750 && shown.height >= 750 &&
                  shown.at(5, 745) == bundledColour("bedrock");
        if (!painted) usleep(50000);
    }
    EXPECT_TRUE(painted);
    display.resizeWindow(window, 800, 800);  // one more reshape and repaint
    usleep(500000);
    EXPECT_TRUE(client.running());
    client.stop();
    EXPECT_EQ(reportedErrors(scratch.read("memcheck.log")), "");
    EXPECT_NE(scratch.read("memcheck.log").find("Command: " CLIENT_PATH), std::string::npos);
}
#endif

// A failed write included: libpng leaves through its jump there.
TEST(Memcheck, RenderWritesAndFailsCleanly) {
    Scratch scratch;
    scratch.installBundle();
    ASSERT_EQ(run({SERVER_PATH}, scratch.path()).exitCode, 0);
    Outcome written = run(underMemcheck(RENDER_PATH), scratch.path());
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(reportedErrors(scratch.read("memcheck.log")), "");
    // A picture of more colours than a palette holds does not fit in 2 KiB,
    // nor in the first buffer of the output, so that a write made from
    // within libpng fails.
    writeWorldOfColours(scratch, 257);
    std::vector<std::string> limited = {"bash", "-c", "ulimit -f 2; exec \"$@\"", "render"};
    for (const std::string& part : underMemcheck(RENDER_PATH)) limited.push_back(part);
    Outcome failed = run(limited, scratch.path());
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_EQ(reportedErrors(scratch.read("memcheck.log")), "");
    // The limit leaves room for the whole log of a clean run.
    EXPECT_NE(scratch.read("memcheck.log").find("ERROR SUMMARY: 0 errors"), std::string::npos);
}
