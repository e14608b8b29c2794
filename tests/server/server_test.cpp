/*
 * Runs the built server as a child process in a scratch folder and checks its exit code, its log
 * and the world files it leaves. A test lays out the mod list, the mod files and the world folder
 * first, runs the program, usually under a frozen clock, and then reads the folder back. The clock
 * becomes the seed, so one fixture map serves the runs at the fixed time in which the bundled
 * nodes get their usual ids. Expected logs are joined from shared pieces for starting, generating
 * and saving.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "expected_log.h"
#include "numbered_nodes.h"
#include "odd_files.h"
#include "process.h"
#include "scratch.h"

namespace {

const std::string SERVER = SERVER_PATH;
// The map expected for seed 1700000000, which is the seed a run under CLOCK writes. It is read
// during static initialization, before any test starts.
const std::string FIXTURE = readFile(std::string(FIXTURE_DIR) + "/map-1700000000");
const char* const CLOCK = FIXED_CLOCK;

Outcome runServer(const Scratch& scratch, const std::string& clock = CLOCK, std::vector<std::string> arguments = {}) {
    std::vector<std::string> argv = {SERVER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv, scratch.path(), frozenClock(clock));
}

// STANDARD_RUN is built from STARTED, so the two must stay in this order: constants in one source
// file are initialized from top to bottom.
const std::string STARTED = startLines("SERVER");
const std::string STANDARD_RUN = STARTED + serverLine("Generating Map") + serverLine("Saving Map");

// Id 0 is the unknown node, which a cell gets when the lookup of its node name fails.
std::string allUnknownMap() { return repeated(repeated("0 ", 50) + "\n", 50); }

// The entries of line x of a saved map.
std::vector<int> entries(const std::string& map, int x) {
    // Line x begins just after the x-th line feed, so x must be below the number of lines in the
    // map.
    size_t start = 0;
    for (int i = 0; i < x; ++i) start = map.find('\n', start) + 1;
    std::vector<int> ids;
    // Every entry ends in a space, so stepping past the next space reaches either another number
    // or the line feed. In "0 10 5 \n" the position goes 0, 2, 5, 7 and stops there with three
    // ids. stoi itself stops at the space.
    for (size_t at = start; map[at] != '\n'; at = map.find(' ', at) + 1) ids.push_back(std::stoi(map.substr(at)));
    return ids;
}

}  // namespace

TEST(Server, StandardWorldFromAFixedClock) {
    Scratch scratch;
    scratch.installBundle();
    Outcome outcome = runServer(scratch);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, STANDARD_RUN);
    EXPECT_EQ(scratch.read("world/seed"), "1700000000");
    EXPECT_EQ(scratch.read("world/map"), FIXTURE);
    EXPECT_EQ(scratch.listing("world"), "map\nseed\n");
}

// The clock strings are read as UTC. The last two cases are one second apart on either side of the
// 32-bit limit: 2147483647 is the largest signed value, and the next second wraps to -2147483648.
TEST(Server, TheSeedIsTheClockAsASigned32BitNumberWithoutLineFeed) {
    struct Case {
        const char* clock;
        const char* seed;
    } cases[] = {
        {"2001-09-09 01:46:40", "1000000000"},
        {"2038-01-19 03:14:07", "2147483647"},
        {"2038-01-19 03:14:08", "-2147483648"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        scratch.installBundle();
        EXPECT_EQ(runServer(scratch, c.clock).exitCode, 0);
        EXPECT_EQ(scratch.read("world/seed"), c.seed);
    }
}

// The arguments would change the seed if the server heeded them. The final comparison with the
// fixture shows that another clock gives another map, so the equality above it is not met by a
// constant world.
TEST(Server, TheSameClockGivesTheSameWorldWhateverTheArguments) {
    Scratch first, second;
    first.installBundle();
    second.installBundle();
    runServer(first, "2030-05-05 05:05:05");
    Outcome outcome = runServer(second, "2030-05-05 05:05:05", {"--seed", "5", "world"});
    EXPECT_EQ(outcome.output, STANDARD_RUN);
    EXPECT_EQ(first.read("world/map"), second.read("world/map"));
    EXPECT_NE(first.read("world/map"), FIXTURE);
}

// What a run without the node names logs: one warning per lookup. The
// heights and bedrock of the fixed clock's world tell how many lookups of
// each name the generator makes.
std::string runWithoutTheMod() {
    // Bedrock starts at 50 for the one lookup that each column makes in any case. Rows 48 and 47
    // add one more each where the fixture shows id 5.
    int stone = 0, bedrock = 50;
    for (int x = 0; x < 50; ++x) {
        std::vector<int> column = entries(FIXTURE, x);
        int height = 0;
        while (column[height] != 2) ++height;
        // The first id 2 from the top is the grass, and the search needs one in every column. Four
        // rows of dirt follow, then stone down to row 48. With grass at row 20, dirt fills 21 to
        // 24 and stone 25 to 48, which is 24 rows or 44 - 20. Rows that later turn into bedrock
        // still count, because their stone was looked up too.
        stone += 44 - height;
        bedrock += (column[48] == 5) + (column[47] == 5);
    }
    // The warnings come grouped by name, in this order: air for all 50 * 50 cells, one grass and
    // four dirt per column, then the counted stone and bedrock. A generator that looked names up
    // in another order, or cached them, would change this log without changing the map.
    return STARTED + serverLine("Generating Map") + repeated(serverWarning("Node fernwickvale:air not found"), 2500) +
           repeated(serverWarning("Node fernwickvale:grass not found"), 50) +
           repeated(serverWarning("Node fernwickvale:dirt not found"), 200) +
           repeated(serverWarning("Node fernwickvale:stone not found"), stone) +
           repeated(serverWarning("Node fernwickvale:bedrock not found"), bedrock) + serverLine("Saving Map");
}

// A missing list and a listed mod without a file give the same log: neither gets a warning of its
// own, only the failed lookups do.
TEST(Server, WithoutTheModEveryLookupWarnsAndTheMapIsAllUnknown) {
    const std::string expected = runWithoutTheMod();
    for (bool listed : {false, true}) {
        Scratch scratch;
        scratch.makeDirectory("world");
        if (listed) scratch.write("game/mods", "fernwickvale\n");
        Outcome outcome = runServer(scratch);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.output, expected) << (listed ? "mod file missing" : "mod list missing");
        EXPECT_EQ(scratch.read("world/map"), allUnknownMap());
        EXPECT_EQ(scratch.read("world/seed"), "1700000000");
    }
}

TEST(Server, HostileModListsAndModFilesAreContained) {
    Scratch scratch;
    scratch.installBundle();
    // One character over the limit of 94, so this is the shortest name that is refused.
    const std::string longName(95, 'n');
    scratch.write("game/mods", "../outside\n" + longName + "\nfernwickvale\nbig\n");
    // This is where ../outside leads from the mods folder. It holds a valid node line, so reading
    // it would take an id ahead of the bundled nodes and alter the map.
    scratch.write("outside", "x #010101\n");
    // A first line with no colour registers black.
    scratch.write("mods/big", "\n" + numberedNodes(999, "#" + std::string(300, 'f'), 1));
    Outcome outcome = runServer(scratch);
    EXPECT_EQ(outcome.exitCode, 0);
    std::string refused;
    // Unknown and the five bundled nodes take ids 0 to 5, and the first line of big takes 6. Then
    // n1 gets 7 and n993 gets 999, the last free id, which leaves n994 to n999 to be refused.
    for (int i = 994; i < 1000; ++i)
        refused += serverError("Node big:n" + std::to_string(i) + " not registered: the registry is full (1000 nodes)");
    EXPECT_EQ(outcome.output,
              serverLine("Initializing") + serverLine("Loading Mods") +
                  serverWarning("Mod ../outside skipped: a mod name may not contain \"/\" or be \".\" or \"..\"") +
                  serverWarning("Mod name longer than 94 characters skipped: " + longName.substr(0, 94) + "...") +
                  refused + serverLine("Starting") + serverLine("Generating Map") + serverLine("Saving Map"));
    // The bundled mod is listed before big, so its ids, and with them the map, stay the same
    // although the registry fills up.
    EXPECT_EQ(scratch.read("world/map"), FIXTURE);
}

TEST(Server, ASeedThatCannotBeWrittenStopsTheRunBeforeGenerating) {
    {
        Scratch scratch;
        scratch.installBundle();
        // rmdir works only on an empty folder, so it must come before anything is written to
        // world. The server is expected to report the missing folder, not to create it.
        rmdir(scratch.at("world").c_str());
        Outcome outcome = runServer(scratch);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.output,
                  STARTED + serverError("Could not open \"world/seed\" for writing: No such file or directory"));
        EXPECT_FALSE(scratch.exists("world"));
    }
    {
        // A directory where the seed belongs is found before generating.
        Scratch scratch;
        scratch.installBundle();
        scratch.write("world/map", "old");
        scratch.makeDirectory("world/seed");
        Outcome outcome = runServer(scratch);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.output, STARTED + serverError("Could not open \"world/seed\" for writing: Is a directory"));
        // The old map is untouched because the run ends before there is a new one to save.
        EXPECT_EQ(scratch.read("world/map"), "old");
        EXPECT_EQ(scratch.listing("world"), "map\nseed\n");
    }
}

TEST(Server, AMapThatCannotBeWrittenFailsTheRunAndKeepsTheOldWorld) {
    struct Case {
        const char* title;
        bool mapIsDirectory;
        std::string shell, reason;
    } cases[] = {
        {"map is a directory", true, "exec \"$@\"", "Is a directory"},
        // A file size limit makes the map write fail part way (the server
        // does not die of the signal); the seed file fits.
        {"file size limit", false, "ulimit -f 4; exec \"$@\"", "File too large"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        scratch.installBundle();
        // The older world differs from the new one in both files, 7 against generated ids and 1234
        // against 1700000000, so a replacement of either would be noticed.
        const std::string older = repeated(repeated("7 ", 50) + "\n", 50);
        scratch.write("world/seed", "1234");
        if (c.mapIsDirectory)
            scratch.makeDirectory("world/map");
        else
            scratch.write("world/map", older);
        // After the script, bash takes "server" as $0 and the program as $1, so "$@" is the
        // program alone. exec keeps the exit code the server's own. In bash, ulimit -f counts
        // units of 1024 bytes: 4 allows 4096, less than the 5050 or more of a map but plenty for
        // the seed.
        Outcome outcome = run({"bash", "-c", c.shell, "server", SERVER}, scratch.path(), frozenClock());
        EXPECT_EQ(outcome.exitCode, 1) << c.title;
        // The error follows "Saving Map", so the failure shows only after the whole world has been
        // generated.
        EXPECT_EQ(outcome.output, STANDARD_RUN + serverError("Could not write \"world/map\": " + c.reason)) << c.title;
        EXPECT_EQ(scratch.listing("world"), "map\nseed\n") << c.title;
        EXPECT_EQ(scratch.read("world/seed"), "1234") << c.title << ": the seed stays with the map it made";
        if (!c.mapIsDirectory) {
            EXPECT_EQ(scratch.read("world/map"), older) << c.title;
        }
    }
}

TEST(ServerFaults, UnreadableListsAndModFilesGiveAWorldOfUnknown) {
    const std::string expected = runWithoutTheMod();
    for (const char* directory : {"game/mods", "mods/fernwickvale"}) {
        Scratch scratch;
        scratch.makeDirectory("world");
        scratch.makeDirectory(directory);
        // The mod file is reached only through the list. In the other case the list itself is the
        // directory, so there is nothing to write.
        if (std::string(directory) != "game/mods") scratch.write("game/mods", "fernwickvale\n");
        Outcome outcome = runServer(scratch);
        EXPECT_EQ(outcome.exitCode, 0) << directory;
        EXPECT_EQ(outcome.output, expected) << directory << " is a directory";
        EXPECT_EQ(scratch.read("world/map"), allUnknownMap()) << directory;
        EXPECT_EQ(scratch.listing("world"), "map\nseed\n") << directory;
    }
}

// A FIFO, a device or a socket where a file is read would block the run or
// never end: it is refused at once, named in one warning, and read as a
// missing file.
TEST(ServerFaults, FifosDevicesAndSocketsAreRefusedWithoutWaiting) {
    const std::string withoutTheMod = runWithoutTheMod();
    const std::string loading = serverLine("Loading Mods");
    struct Case {
        const char* path;
        OddFile odd;
    };
    // /dev/urandom is added for the mod file because it never ends: a reader that waited for its
    // end would run until it was killed.
    std::vector<Case> cases = {{"mods/fernwickvale", {"/dev/urandom", "a character device"}}};
    for (const char* path : {"game/mods", "mods/fernwickvale"})
        for (const OddFile& odd : oddFiles()) cases.push_back({path, odd});
    for (const Case& c : cases) {
        Scratch scratch;
        scratch.installBundle();
        // The bundle has put a regular file at this path, which must go before the odd one can be
        // made there.
        unlink(scratch.at(c.path).c_str());
        ASSERT_EQ(makeOddFile(scratch.at(c.path), c.odd), "");
        std::string title = std::string(c.path) + " as " + c.odd.made;
        // A run that waited would be ended by the bound and fail here.
        Outcome outcome = run({"timeout", "-s", "KILL", "60", SERVER}, scratch.path(), frozenClock());
        EXPECT_EQ(outcome.exitCode, 0) << title;
        std::string expected = withoutTheMod;
        // The log equals that of a run without the mod, apart from one warning. It belongs
        // directly after "Loading Mods", where both the list and the mod files are read, so that
        // line is replaced by itself plus the warning.
        expected.replace(expected.find(loading), loading.size(),
                         loading + serverWarning("Could not read \"" + std::string(c.path) + "\": it is " + c.odd.kind +
                                                 ", not a regular file"));
        EXPECT_EQ(outcome.output, expected) << title;
        EXPECT_EQ(scratch.read("world/map"), allUnknownMap()) << title;
    }
}

// Started with its standard descriptors closed (as `server >&-` or some
// service managers do), the run must not hand them to the files it writes,
// where its log lines would go. The clock runs here: the preloaded clock
// library would take the free descriptors first.
TEST(ServerFaults, ClosedStandardDescriptorsReceiveNothingOfTheWorld) {
    for (const char* closing : {">&-", "<&- >&- 2>&-"}) {
        Scratch scratch;
        scratch.installBundle();
        // The program is passed as $0, and exec applies the redirections before the server starts.
        // A newly opened file gets the lowest free descriptor number, so with 1 closed a world
        // file could become standard output.
        Outcome outcome = run({"sh", "-c", std::string("exec \"$0\" ") + closing, SERVER}, scratch.path());
        EXPECT_EQ(outcome.exitCode, 0) << closing;
        std::string seed = scratch.read("world/seed");
        // With the real clock the seed and map cannot be known beforehand, so only their form is
        // checked. A log line that had landed in either file would bring in letters.
        EXPECT_EQ(seed.find_first_not_of("-0123456789"), std::string::npos) << closing << ": " << seed;
        std::string map = scratch.read("world/map");
        EXPECT_EQ(std::count(map.begin(), map.end(), '\n'), 50) << closing;
        EXPECT_EQ(map.find_first_not_of("0123456789 \n"), std::string::npos) << closing;
        EXPECT_EQ(scratch.listing("world"), "map\nseed\n") << closing;
    }
}

// A private tracing instance on a tracing file system mounted in a scratch
// folder, removed and unmounted however the test ends, so that neither the
// mount nor the instance outlives it.
class TraceMount {
public:
    // The folder must already exist. A failed mount does not throw: ok() turns false and why()
    // keeps the text of errno, so that the test can skip.
    explicit TraceMount(std::string at) : point(std::move(at)) {
        mounted = mount("nodev", point.c_str(), "tracefs", 0, nullptr) == 0;
        reason = mounted ? "" : strerror(errno);
    }
    // The instance lies inside the mount, so it has to be removed before unmounting. MNT_DETACH
    // takes the mount out of the tree even while something still uses it.
    ~TraceMount() {
        if (!instance.empty()) rmdir(instance.c_str());
        if (mounted) umount2(point.c_str(), MNT_DETACH);
    }
    // A copy would remove the instance and unmount the folder a second time.
    TraceMount(const TraceMount&) = delete;
    TraceMount& operator=(const TraceMount&) = delete;

    // The new instance's folder, or "" with the reason in why().
    std::string makeInstance(const std::string& name) {
        const std::string path = point + "/instances/" + name;
        if (mkdir(path.c_str(), 0755) != 0) {
            reason = strerror(errno);
            return "";
        }
        // The path is kept only once mkdir has succeeded. If the name was already taken, the
        // destructor must not remove a folder that this object did not make.
        return instance = path;
    }
    bool ok() const { return mounted; }
    const std::string& why() const { return reason; }

private:
    std::string point, instance, reason;
    bool mounted = false;
};

// A kernel trace pipe is a regular file whose reads wait for trace data. A
// mod file linked to a private instance's pipe (which nothing writes to) is
// read as far as it goes without waiting, with one warning, by the server
// and by modcheck. Needs root to mount the tracing file system.
TEST(ServerFaults, ARegularFileThatWouldBlockEndsWithAWarning) {
    Scratch scratch;
    scratch.installBundle();
    scratch.makeDirectory("trace");
    if (geteuid() != 0) GTEST_SKIP() << "a trace pipe needs root to mount the tracing file system";
    // Declared after scratch and so destroyed before it: the mount is gone by the time the scratch
    // folder is cleaned up. This also holds when a skip or a failed assertion leaves the test
    // early.
    TraceMount trace(scratch.at("trace"));
    if (!trace.ok()) GTEST_SKIP() << "a trace pipe needs the tracing file system (mount: " << trace.why() << ")";
    // Instances are shared by all mounts of the tracing file system, so the process id keeps test
    // runs at the same time from colliding.
    const std::string instance = trace.makeInstance("fernwickvale-test-" + std::to_string(getpid()));
    if (instance.empty()) GTEST_SKIP() << "no tracing instance could be made: " << trace.why();
    ASSERT_EQ(symlink((instance + "/trace_pipe").c_str(), scratch.at("mods/pipe").c_str()), 0);
    scratch.write("game/mods", "fernwickvale\npipe\n");
    Outcome server = run({"timeout", "-s", "KILL", "60", SERVER}, scratch.path(), frozenClock());
    Outcome modcheck = run({"timeout", "-s", "KILL", "60", MODCHECK_PATH}, scratch.path());
    // The two programs judge the same pipe differently. The server warns, goes on with the mods it
    // could read and exits with 0, while modcheck reports an error and exits with 1. Nothing was
    // read from the pipe, hence the position 1:1.
    EXPECT_EQ(server.exitCode, 0);
    EXPECT_EQ(server.output,
              serverLine("Initializing") + serverLine("Loading Mods") +
                  serverWarning("Could not read \"mods/pipe\" to its end: it would wait for more input, like a FIFO") +
                  serverLine("Starting") + serverLine("Generating Map") + serverLine("Saving Map"));
    EXPECT_EQ(scratch.read("world/map"), FIXTURE);
    EXPECT_EQ(modcheck.exitCode, 1) << modcheck.output;
    EXPECT_NE(modcheck.output.find("mods/pipe:1:1: error: reading stopped here: it would wait for more input"),
              std::string::npos)
        << modcheck.output;
}

TEST(ServerFaults, BinaryAndNulBytesAndLongListsStillGiveTheStandardWorld) {
    std::string bundled = readFile(std::string(BUNDLE_DIR) + "/mods/fernwickvale");
    std::string withNuls;
    // A NUL follows each character and precedes each line feed, so "ab\n" becomes a, NUL, b, NUL,
    // NUL, line feed. No line begins with a NUL. The length 2 is needed because a plain literal
    // would end at its first NUL.
    for (char c : bundled) withNuls += c == '\n' ? std::string("\0\n", 2) : std::string(1, c) + '\0';
    std::string manyMods;
    for (int i = 0; i < 4999; ++i) manyMods += "missing" + std::to_string(i) + "\n";
    // The strings with NUL bytes carry explicit lengths, 26 and 12, for the same reason, and these
    // must change along with the text. The stray bytes added to the mod come after the bundled
    // lines, so the bundled ids do not move.
    struct Case {
        const char* title;
        std::string list, mod;
    } cases[] = {
        {"binary and NUL bytes", std::string("\x80\xfe\x01\n\x1b[2J\nfern\0wick\0vale\n\xff\xff", 26),
         withNuls + std::string("\xff\xfe\0\x80 #FFFFFF", 12)},
        {"5,000 listed mods", manyMods + "fernwickvale\n", bundled},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        scratch.installBundle();
        scratch.write("game/mods", c.list);
        scratch.write("mods/fernwickvale", c.mod);
        Outcome outcome = runServer(scratch);
        EXPECT_EQ(outcome.exitCode, 0) << c.title;
        // None of the 4999 missing mods, nor the binary names in the list, may add a line to the
        // log.
        EXPECT_EQ(outcome.output, STANDARD_RUN) << c.title;
        EXPECT_EQ(scratch.read("world/map"), FIXTURE) << c.title;
        EXPECT_EQ(scratch.listing("world"), "map\nseed\n") << c.title;
    }
}

TEST(ServerFaults, TenThousandNodeLinesFillTheRegistryAndRefuseTheRest) {
    Scratch scratch;
    scratch.installBundle();
    std::string list = "fernwickvale\n";
    std::string refused;
    // Unknown and the five bundled nodes are already in. The counter goes on past refused lines
    // too: in big0, n0 gets id 6 and n993 gets 999, so n994 is the first refusal. That makes 6
    // refusals in big0 and 1000 in each of the nine mods after it, 9006 in all.
    int registered = 6;
    for (int m = 0; m < 10; ++m) {
        std::string mod = "big" + std::to_string(m);
        list += mod + "\n";
        for (int i = 0; i < 1000; ++i, ++registered)
            if (registered >= 1000)
                refused += serverError("Node " + mod + ":n" + std::to_string(i) +
                                       " not registered: the registry is full (1000 nodes)");
        scratch.write("mods/" + mod, numberedNodes(1000, "#123456"));
    }
    scratch.write("game/mods", list);
    Outcome outcome = runServer(scratch);
    EXPECT_EQ(outcome.exitCode, 0);
    // Each refusal has its own line, in the order of the list and of the lines in each mod, and
    // all of them come before "Starting".
    EXPECT_EQ(outcome.output, serverLine("Initializing") + serverLine("Loading Mods") + refused +
                                  serverLine("Starting") + serverLine("Generating Map") + serverLine("Saving Map"));
    EXPECT_EQ(scratch.read("world/map"), FIXTURE);
    EXPECT_EQ(scratch.listing("world"), "map\nseed\n");
}
