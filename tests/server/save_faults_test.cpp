// Every system call of the server's save, from opening world/ to its exit,
// made to fail or to be the moment the server is killed, one at a time, in a
// folder that holds an older world. The calls are those of a traced clean
// run, so a call that the save starts to make is covered at once. These runs
// see the real clock: the clock library's start-up makes calls that depend
// on what earlier processes left, so the calls could not be counted alike
// from run to run. What a seed makes comes from a run at that clock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "clock.h"
#include "commit_protocol.h"
#include "expected_log.h"
#include "generated_world.h"
#include "lines.h"
#include "process.h"
#include "scratch.h"
#include "system_calls.h"

namespace {

const std::string SERVER = SERVER_PATH;
const char* const OLD_CLOCK = "2030-05-05 05:05:05";

const World OLD = worldOf(OLD_CLOCK);

bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
}

// The world a seed makes.
const World& worldOfSeed(const std::string& seed) {
    static std::map<std::string, World> known;
    auto found = known.find(seed);
    if (found != known.end()) return found->second;
    time_t clock = std::stol(seed);
    tm parts{};
    gmtime_r(&clock, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return known[seed] = worldOf(text);
}

// A seed and the map that it makes, made by a run after the old world.
bool isNew(const World& world) {
    return isNumber(world.seed) && world.seed != OLD.seed && world == worldOfSeed(world.seed);
}

// Unnamed files, or the named files of a system without /proc (its check
// made to fail).
enum class Mode { Unnamed, Named };

// A temporary name that a killed run left, so that the clean-up's calls are
// among those of the save.
const char* const DEAD_RUNS_NAME = ".map.fernwickvale-tmp.dead01";

// The modes of the old world's files, which the new files take.
const mode_t SEED_MODE = 0640, MAP_MODE = 0604;

// The old world's group, which the new files take too: one that is not the
// user's own, so that a file that did not take it shows. Root may give any;
// another user one of its other groups, where it has one.
gid_t oldGroup() {
    if (geteuid() == 0) return 12345;
    gid_t groups[64];
    const int count = getgroups(64, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] != getegid()) return groups[i];
    return getegid();
}
const gid_t OLD_GROUP = oldGroup();

// A folder holding the old world and a dead run's file, ready for a run.
struct Folder {
    Scratch scratch;
    Folder() {
        scratch.installBundle();
        scratch.write("world/seed", OLD.seed);
        scratch.write("world/map", OLD.map);
        for (const char* name : {"world/seed", "world/map"})
            EXPECT_EQ(chown(scratch.at(name).c_str(), static_cast<uid_t>(-1), OLD_GROUP), 0) << strerror(errno);
        EXPECT_EQ(chmod(scratch.at("world/seed").c_str(), SEED_MODE), 0);
        EXPECT_EQ(chmod(scratch.at("world/map").c_str(), MAP_MODE), 0);
        scratch.write(std::string("world/") + DEAD_RUNS_NAME, "partial");
    }
    World world() const { return {scratch.read("world/seed"), scratch.read("world/map")}; }
    // "seed MODE, map MODE" in octal.
    std::string modes() const {
        std::string text;
        for (const char* name : {"seed", "map"}) {
            struct stat status;
            char mode[16] = "none";
            if (stat(scratch.at(std::string("world/") + name).c_str(), &status) == 0)
                snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(status.st_mode & 07777));
            text += std::string(text.empty() ? "" : ", ") + name + " " + mode;
        }
        return text;
    }
    // "seed old group, map own group": whether each file has the old world's
    // group or the user's own.
    std::string groups() const {
        std::string text;
        for (const char* name : {"seed", "map"}) {
            struct stat status;
            std::string group = "none";
            if (stat(scratch.at(std::string("world/") + name).c_str(), &status) == 0)
                group = status.st_gid == OLD_GROUP   ? "old group"
                        : status.st_gid == getegid() ? "own group"
                                                     : "another group";
            text += std::string(text.empty() ? "" : ", ") + name + " " + group;
        }
        return text;
    }
};

const std::string OLD_MODES = "seed 640, map 604";

// The groups after a run: the old world's, but where the group was refused
// (fchown failed with EPERM) the new file has the user's own.
std::string groupsAfter(const SystemCall& call, const std::string& error, const std::string& file, bool newWorld) {
    std::string text;
    for (const char* name : {"seed", "map"}) {
        const bool refused = newWorld && call.name == "fchown" && error == "EPERM" && file == name;
        text += std::string(text.empty() ? "" : ", ") + name + (refused ? " own group" : " old group");
    }
    return text;
}

// The faults that put the run in the mode, found in its clean trace.
std::vector<Fault> modeFaults(Mode mode, const std::vector<SystemCall>& clean) {
    if (mode == Mode::Unnamed) return {};
    const std::vector<size_t> checks = findCalls(clean, "access", "\"/proc/self/fd\"");
    EXPECT_FALSE(checks.empty()) << "the save no longer asks whether /proc is there";
    if (checks.empty()) return {};
    return {{"access",
             std::to_string(clean[checks.front()].occurrence) + ".." + std::to_string(clean[checks.back()].occurrence),
             "error=ENOENT"}};
}

struct Trace {
    std::vector<Fault> mode;
    std::vector<SystemCall> calls;      // the whole clean run
    std::vector<std::string> concerns;  // by call: the world file it concerns ("map", "seed" or "")
    size_t saveStart = 0;               // index of the call that opens world/
    size_t mapRename = 0;               // index of the rename that puts the map in place
};

// Which world file each call concerns: the one it names (by its name or a
// temporary one) or whose descriptor it uses; "" for the folder, the log, a
// dead run's file and what concerns both files.
std::vector<std::string> filesConcerned(const std::vector<SystemCall>& calls) {
    std::vector<std::string> concerns;
    std::map<int, std::string> fileOf;  // descriptors open on a world file being written
    std::string lookedAt;               // the world file whose name the save looked at last
    for (const SystemCall& call : calls) {
        std::string file;
        for (const std::string& name : quotedIn(call.line)) {
            if (name == "map" || name.rfind(".map.fernwickvale-tmp.", 0) == 0) file = "map";
            if (name == "seed" || name.rfind(".seed.fernwickvale-tmp.", 0) == 0) file = "seed";
            if (name.rfind("/proc/self/fd/", 0) == 0) file = fileOf[std::stoi(name.substr(14))];
        }
        const int fd = descriptorOf(call);
        if (file.empty() && fileOf.count(fd) != 0) file = fileOf[fd];
        if (call.line.find(DEAD_RUNS_NAME) != std::string::npos) file = "";
        const int result = resultOf(call);
        if (call.name == "newfstatat" && !file.empty()) lookedAt = file;
        if (call.name == "openat" && result >= 0 &&
            (call.line.find("O_TMPFILE") != std::string::npos || call.line.find("O_CREAT") != std::string::npos))
            fileOf[result] = file = file.empty() ? lookedAt : file;
        if (call.name == "dup" && fileOf.count(fd) != 0) fileOf[result] = file;
        if (call.name == "close") fileOf.erase(fd);
        concerns.push_back(file);
    }
    return concerns;
}

// The index of the last call of the save of that name and text; 0 for none.
size_t lastCall(const Trace& trace, const std::string& name, const std::string& text) {
    const std::vector<size_t> found = findCalls(trace.calls, name, text, trace.saveStart);
    return found.empty() ? 0 : found.back();
}

Trace cleanTrace(Mode mode) {
    Trace trace;
    Folder folder;
    trace.mode = modeFaults(mode, runTraced({SERVER}, folder.scratch.path(), {}, {}, true).calls);
    Folder again;
    TracedRun clean = runTraced({SERVER}, again.scratch.path(), {}, trace.mode, true);
    trace.calls = clean.calls;
    EXPECT_EQ(clean.outcome.exitCode, 0);
    EXPECT_TRUE(isNew(again.world()));
    const std::vector<size_t> opens = findCalls(trace.calls, "openat", "\"world\", O_RDONLY");
    EXPECT_FALSE(opens.empty()) << "no call opens world/";
    trace.saveStart = opens.empty() ? trace.calls.size() : opens.front();
    trace.concerns = filesConcerned(trace.calls);
    trace.mapRename = lastCall(trace, "rename", "\"map\")");
    EXPECT_GT(trace.mapRename, 0u) << "no call puts the map in place";
    return trace;
}

// Calls in the save's stretch that are not the save's: running out of memory
// is not a failure it handles, and the exit ends it.
bool isSaveCall(const SystemCall& call) {
    static const std::set<std::string> others = {"exit_group", "mmap",     "munmap", "mremap",
                                                 "brk",        "mprotect", "madvise"};
    return others.count(call.name) == 0;
}

bool isFolder(const SystemCall& call) {
    std::string path = descriptorPath(call);
    return path.size() >= 6 && path.compare(path.size() - 6, 6, "/world") == 0;
}

// The errors each call is made to fail with: EINVAL is how a file system
// says it cannot flush a folder, EPERM how a group is refused and how the
// system refuses to link a file to any but its owner.
std::vector<std::string> errorsFor(const SystemCall& call) {
    if (call.name == "fsync") return {"EIO", "EINVAL"};
    if (call.name == "write") return {"EIO", "ENOSPC"};
    if (call.name == "fchown" || call.name == "linkat") return {"EIO", "EPERM"};
    return {"EIO"};
}

int errnoNamed(const std::string& name) {
    static const std::map<std::string, int> known = {
        {"EIO", EIO}, {"EINVAL", EINVAL}, {"ENOSPC", ENOSPC}, {"EPERM", EPERM}};
    return known.at(name);
}

// The ERROR lines of a run, without their colours.
std::vector<std::string> errorLines(const std::string& output) {
    const std::string start = logPrefix("SERVER", 2), end = "\x1b[0m";
    std::vector<std::string> found;
    for (const std::string& line : linesOf(output))
        if (line.rfind(start, 0) == 0)
            found.push_back(line.substr(start.size(), line.size() - start.size() - end.size()));
    return found;
}

// What the ERROR line of a failed save says happened, given what is in
// world/ afterwards and the file the failed call concerned ("" for either).
// The old world kept: the file that could not be written. The new one in
// place: that world/ could not be flushed.
bool saysWhatHappened(const std::string& line, bool oldWorldKept, const std::string& file, const std::string& reason) {
    if (!oldWorldKept)
        return line ==
               "Could not make \"world/map\" and \"world/seed\" durable: the folder \"world\" could not be "
               "flushed: " +
                   reason + "; the new world is in place, but a crash may lose it";
    for (const char* name : {"map", "seed"}) {
        if (!file.empty() && file != name) continue;
        const std::string path = std::string("\"world/") + name + "\"";
        if (line == "Could not write " + path + ": " + reason ||
            line == "Could not open " + path + " for writing: " + reason)
            return true;
    }
    return false;
}

// Calls whose failure is no failure of the save: removing names that are no
// longer wanted (the dead run's, the replaced files' second names), reading
// the folder's listing to find them and looking at what it lists (a live
// run's file, this run's own among them, stays locked), unlocking, closing,
// logging.
bool onlyTidies(const SystemCall& call, const std::vector<std::string>& names) {
    static const std::set<std::string> listing = {"dup", "lseek", "getdents64", "fcntl", "newfstatat"};
    if (call.line.find(DEAD_RUNS_NAME) != std::string::npos) return true;
    if (call.name == "unlinkat" || call.name == "close") return true;
    if (call.name == "flock")
        return call.line.find("LOCK_UN") != std::string::npos || call.line.find("LOCK_NB") != std::string::npos;
    if (call.name == "write") return descriptorPath(call).find("/world/") == std::string::npos;
    if (call.name == "openat" && call.line.find("O_NOFOLLOW") != std::string::npos) return true;
    return isFolder(call) && listing.count(call.name) != 0 && (names.empty() || names[0].empty());
}

// Calls whose failure the save can do without: the look for /proc (without
// it, files get temporary names from the start), the process's own ids, and
// the stream library's look at a descriptor to size its buffer.
bool notNeeded(const SystemCall& call) {
    if (call.name == "access" || call.name == "geteuid" || call.name == "getpid") return true;
    return call.name == "newfstatat" && call.line.find("AT_EMPTY_PATH") != std::string::npos;
}

// Calls that make the new files before any name changes: opening world/,
// making a file (unnamed or under a temporary name), opening its stream and
// writing it. Without any of them there is no new world.
bool makesTheFiles(const SystemCall& call, const std::string& file) {
    if (call.name == "openat")
        return call.line.find("\"world\", O_RDONLY") != std::string::npos ||
               call.line.find("O_TMPFILE") != std::string::npos || call.line.find("O_CREAT") != std::string::npos;
    return !file.empty() &&
           (call.name == "write" || (call.name == "fcntl" && call.line.find("F_GETFL") != std::string::npos));
}

// What a failure of a call must give, whatever else the save does; a call
// that none of the rules knows is a fault of the test, to be told what its
// failure must give.
enum class Expected { Unknown, OldWorldAndError, NewWorldAndError, NewWorld };

// beforeRenames: the call comes before the map's rename; file: the world
// file it concerns.
Expected expectedAfter(const SystemCall& call, const std::string& error, bool beforeRenames, const std::string& file) {
    const std::vector<std::string> names = quotedIn(call.line);
    // A group the user may not give is no failure: the file keeps the user's.
    if (call.name == "fchown" && error == "EPERM") return Expected::NewWorld;
    // A replaced file that the system lets only its owner link is kept by a
    // copy instead of a second name.
    if (call.name == "linkat" && error == "EPERM" && !names.empty() && (names[0] == "map" || names[0] == "seed"))
        return Expected::NewWorld;
    // A file's stream closed (where a file system may report a lost write)
    // or its descriptor kept for naming it, a name given (the new file's
    // temporary one or the replaced file's second one): the save cannot go on.
    if (beforeRenames && !file.empty() && (call.name == "close" || call.name == "dup" || call.name == "linkat"))
        return Expected::OldWorldAndError;
    bool looksAtAWorldFile =
        call.name == "newfstatat" && isFolder(call) && !names.empty() && (names[0] == "map" || names[0] == "seed");
    // A file that may not be on the disk, a lock not held, a name not given,
    // a replaced file whose mode is not known, a mode or a group not given
    // for a reason other than a refused group.
    bool keepsOld =
        looksAtAWorldFile || (call.name == "fsync" && !isFolder(call)) || call.name == "fchown" ||
        call.name == "fchmod" || (call.name == "flock" && call.line.find(", LOCK_EX)") != std::string::npos) ||
        (call.name.rfind("rename", 0) == 0 &&
         (call.line.find("\"map\")") != std::string::npos || call.line.find("\"seed\")") != std::string::npos));
    if (keepsOld) return Expected::OldWorldAndError;
    // The new names are in place; whether they last a crash is not known,
    // unless the file system cannot flush a folder at all.
    if (call.name == "fsync") return error == "EINVAL" ? Expected::NewWorld : Expected::NewWorldAndError;
    if (onlyTidies(call, names) || notNeeded(call)) return Expected::NewWorld;
    if (makesTheFiles(call, file)) return Expected::OldWorldAndError;
    return Expected::Unknown;
}

std::string describe(const SystemCall& call, const std::string& action) {
    return call.name + " #" + std::to_string(call.occurrence) + " (" + call.line + ") with " + action;
}

// After any run, the next clean one leaves the seed, the map and nothing else.
void expectNextRunTidies(const Folder& folder, const std::string& title) {
    Outcome next = run({SERVER}, folder.scratch.path());
    EXPECT_EQ(next.exitCode, 0) << title;
    EXPECT_EQ(folder.scratch.listing("world"), "map\nseed\n") << title;
    EXPECT_TRUE(isNew(folder.world())) << title;
}

class SaveFaults : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        std::string reason;
        if (!tracingWorks(reason)) GTEST_SKIP() << reason;
    }
};

// What no failure shows: each file is flushed to the disk after its last
// write, and its stream closed (where a file system may report a lost write
// only then), before it gets its final name; the names change only while
// world/ is locked, and world/ is flushed after the last of them.
TEST_P(SaveFaults, EachFileIsDurableBeforeItsNameAndTheNamesChangeUnderTheFolderLock) {
    Trace trace = cleanTrace(GetParam());
    const CommitSteps steps = commitSteps(trace.calls, trace.saveStart, "/world", {"map", "seed"});
    EXPECT_EQ(steps.placed, (std::set<std::string>{"map", "seed"}));
    EXPECT_EQ(steps.faults, std::vector<std::string>{});
}

TEST_P(SaveFaults, EveryFailedCallKeepsTheOldWorldOrReportsTheNewOne) {
    Trace trace = cleanTrace(GetParam());
    int injected = 0;
    for (size_t i = trace.saveStart; i < trace.calls.size(); ++i) {
        const SystemCall& call = trace.calls[i];
        if (!isSaveCall(call) || (GetParam() == Mode::Named && call.name == "access")) continue;
        for (const std::string& error : errorsFor(call)) {
            const std::string title = describe(call, error);
            Folder folder;
            std::vector<Fault> faults = trace.mode;
            faults.push_back({call.name, std::to_string(call.occurrence), "error=" + error});
            Outcome outcome = runTraced({SERVER}, folder.scratch.path(), {}, faults).outcome;
            ++injected;
            ASSERT_EQ(outcome.signal, 0) << title;
            ASSERT_TRUE(outcome.exitCode == 0 || outcome.exitCode == 1) << title << ": " << outcome.exitCode;
            World world = folder.world();
            EXPECT_TRUE(world == OLD || isNew(world)) << title << ": a parted or partial world";
            Expected expected = expectedAfter(call, error, i < trace.mapRename, trace.concerns[i]);
            ASSERT_NE(expected, Expected::Unknown) << title << ": a call of the save that the test does not know";
            if (expected == Expected::OldWorldAndError) {
                EXPECT_EQ(world, OLD) << title;
            } else {
                EXPECT_TRUE(isNew(world)) << title;
            }
            // The new files take the old ones' modes and groups, whatever
            // else failed; a refused group leaves the user's own.
            EXPECT_EQ(folder.modes(), OLD_MODES) << title;
            // A user with no group but its own cannot tell the old group from its own.
            if (OLD_GROUP != getegid()) {
                EXPECT_EQ(folder.groups(), groupsAfter(call, error, trace.concerns[i], !(world == OLD))) << title;
            }
            const std::vector<std::string> errors = errorLines(outcome.output);
            if (outcome.exitCode == 0) {
                EXPECT_EQ(expected, Expected::NewWorld) << title << ": reported as a success";
                EXPECT_TRUE(isNew(world)) << title << ": exit 0 without the new world";
                EXPECT_TRUE(errors.empty()) << title << ": an ERROR line in a run that succeeded\n" << outcome.output;
            } else {
                EXPECT_NE(expected, Expected::NewWorld) << title << ": reported as a failure";
                std::string reason = strerror(errnoNamed(error));
                EXPECT_TRUE(errors.size() == 1 && saysWhatHappened(errors[0], world == OLD, trace.concerns[i], reason))
                    << title << ": the ERROR line does not say what happened (" << (world == OLD ? "the old" : "a new")
                    << " world, \"" << trace.concerns[i] << "\") in\n"
                    << outcome.output;
            }
            expectNextRunTidies(folder, title);
        }
    }
    EXPECT_GT(injected, 20);
}

// A kill as a call starts: before the map's rename the old world stays,
// after the seed's the new one is whole, and only between the two can the
// new map stand beside the old seed. With unnamed files, a kill before the
// folder's lock that the renames take leaves no other name in world/.
TEST_P(SaveFaults, AKillAtEveryCallLeavesTheOldWorldTheNewOneOrTheNewMapBesideTheOldSeed) {
    Trace trace = cleanTrace(GetParam());
    const size_t mapRename = trace.mapRename, seedRename = lastCall(trace, "rename", "\"seed\")");
    // The last lock of world/ before the renames: the one they are made under.
    size_t folderLock = 0;
    for (size_t i : findCalls(trace.calls, "flock", "LOCK_EX", trace.saveStart))
        if (i < mapRename && isFolder(trace.calls[i])) folderLock = i;
    ASSERT_GT(mapRename, 0u);
    ASSERT_GT(seedRename, 0u);
    ASSERT_GT(folderLock, 0u);
    for (size_t i = trace.saveStart; i < trace.calls.size(); ++i) {
        const SystemCall& call = trace.calls[i];
        if (!isSaveCall(call) || (GetParam() == Mode::Named && call.name == "access")) continue;
        const std::string title = describe(call, "SIGKILL");
        Folder folder;
        std::vector<Fault> faults = trace.mode;
        faults.push_back({call.name, std::to_string(call.occurrence), "signal=KILL"});
        time_t before = time(nullptr);
        TracedRun killed = runTraced({SERVER}, folder.scratch.path(), {}, faults);
        time_t after = time(nullptr);
        EXPECT_EQ(killed.outcome.signal, SIGKILL) << title;
        World world = folder.world();
        if (GetParam() == Mode::Unnamed && i <= folderLock) {
            EXPECT_EQ(folder.scratch.listing("world"), std::string(DEAD_RUNS_NAME) + "\nmap\nseed\n") << title;
        }
        if (i <= mapRename) {
            EXPECT_EQ(world, OLD) << title;
        } else if (i <= seedRename) {
            bool newMap = false;
            for (time_t clock = before; clock <= after; ++clock)
                newMap = newMap || world.map == worldOfSeed(std::to_string(static_cast<int>(clock))).map;
            EXPECT_TRUE(world.seed == OLD.seed && newMap) << title << ": not the new map beside the old seed";
        } else {
            EXPECT_TRUE(isNew(world)) << title;
        }
        expectNextRunTidies(folder, title);
    }
}

// The seed's rename fails after the map's succeeded, in folders that held
// less than a whole pair: the map put in place is taken back, so world/
// holds what it held before, be it nothing.
TEST_P(SaveFaults, AFailedSeedRenameTakesBackTheMapWhereThereWasNoOldPair) {
    Trace trace = cleanTrace(GetParam());
    const size_t seedRenameAt = lastCall(trace, "rename", "\"seed\")");
    ASSERT_GT(seedRenameAt, 0u);
    const SystemCall* seedRename = &trace.calls[seedRenameAt];
    for (const char* kept : {"", "map", "seed"}) {
        Folder folder;
        for (const char* name : {"map", "seed"})
            if (std::strcmp(name, kept) != 0) {
                ASSERT_EQ(unlink(folder.scratch.at(std::string("world/") + name).c_str()), 0);
            }
        std::vector<Fault> faults = trace.mode;
        faults.push_back({seedRename->name, std::to_string(seedRename->occurrence), "error=EIO"});
        Outcome outcome = runTraced({SERVER}, folder.scratch.path(), {}, faults).outcome;
        const std::string title = std::string("only \"") + kept + "\" before";
        EXPECT_EQ(outcome.exitCode, 1) << title;
        EXPECT_EQ(folder.scratch.listing("world"), *kept == '\0' ? "" : std::string(kept) + "\n") << title;
        if (*kept != '\0') {
            EXPECT_EQ(folder.scratch.read(std::string("world/") + kept),
                      std::strcmp(kept, "map") == 0 ? OLD.map : OLD.seed)
                << title;
        }
    }
}

// The seed's rename fails after the map's, and so does the rename that
// would put the old map back: the new map stands beside the old seed, the
// old map stays under its second name, and the ERROR names both files and
// says where the old map is. The next save replaces the parted world and
// removes that name.
TEST_P(SaveFaults, WhenTheMapCannotBeTakenBackTheOldOneIsKeptWhereTheErrorSays) {
    Trace trace = cleanTrace(GetParam());
    const size_t seedRenameAt = lastCall(trace, "renameat", "\"seed\")");
    ASSERT_GT(seedRenameAt, 0u);
    const int seedRename = trace.calls[seedRenameAt].occurrence;
    Folder folder;
    std::vector<Fault> faults = trace.mode;
    // The seed's rename and the next one, which takes the map back.
    faults.push_back({"renameat", std::to_string(seedRename) + ".." + std::to_string(seedRename + 1), "error=EIO"});
    time_t before = time(nullptr);
    Outcome outcome = runTraced({SERVER}, folder.scratch.path(), {}, faults).outcome;
    time_t after = time(nullptr);
    EXPECT_EQ(outcome.exitCode, 1);
    World world = folder.world();
    bool newMap = false;
    for (time_t clock = before; clock <= after; ++clock)
        newMap = newMap || world.map == worldOfSeed(std::to_string(static_cast<int>(clock))).map;
    EXPECT_TRUE(world.seed == OLD.seed && newMap) << "not the new map beside the old seed";
    std::string kept;
    std::istringstream names(folder.scratch.listing("world"));
    for (std::string name; std::getline(names, name);)
        if (name.rfind(".map.fernwickvale-tmp.", 0) == 0 && name != DEAD_RUNS_NAME) kept = name;
    ASSERT_FALSE(kept.empty()) << "the old map has no name left:\n" << folder.scratch.listing("world");
    EXPECT_EQ(folder.scratch.read("world/" + kept), OLD.map);
    const std::vector<std::string> errors = errorLines(outcome.output);
    EXPECT_EQ(errors, std::vector<std::string>{"Could not write \"world/seed\": Input/output error; \"world/map\" is "
                                               "already the new one and the one it replaced could not be put back "
                                               "(Input/output error): that one is kept as \"world/" +
                                               kept + "\" until the next save"})
        << outcome.output;
    expectNextRunTidies(folder, "after the kept map");
}

// The system lets only the owner link a file (fs.protected_hardlinks), as
// for a second user of a shared world/: the replaced files are kept by
// copies instead of second names. The save succeeds and leaves nothing else
// behind; when the seed's rename then fails, the copy takes the map back,
// with its mode and group, so world/ holds the old world.
TEST_P(SaveFaults, WhereTheSystemRefusesASecondNameACopyKeepsTheReplacedFile) {
    Trace trace = cleanTrace(GetParam());
    // The links of the replaced files themselves ("map", "seed"), not of the new ones (through /proc).
    std::vector<int> secondNames;
    for (const char* name : {"\"map\", ", "\"seed\", "})
        for (size_t i : findCalls(trace.calls, "linkat", name, trace.saveStart))
            secondNames.push_back(trace.calls[i].occurrence);
    ASSERT_EQ(secondNames.size(), 2u) << "the save no longer gives the replaced files second names";
    const size_t seedRenameAt = lastCall(trace, "renameat", "\"seed\")");
    ASSERT_GT(seedRenameAt, 0u);
    const int seedRename = trace.calls[seedRenameAt].occurrence;
    const Fault refused = {"linkat",
                           std::to_string(secondNames[0]) + ".." + std::to_string(secondNames[1]) + "+" +
                               std::to_string(secondNames[1] - secondNames[0]),
                           "error=EPERM"};
    for (bool renameFails : {false, true}) {
        const std::string title = renameFails ? "the seed's rename failed" : "the save succeeded";
        Folder folder;
        std::vector<Fault> faults = trace.mode;
        faults.push_back(refused);
        if (renameFails) faults.push_back({"renameat", std::to_string(seedRename), "error=EIO"});
        Outcome outcome = runTraced({SERVER}, folder.scratch.path(), {}, faults).outcome;
        EXPECT_EQ(outcome.exitCode, renameFails ? 1 : 0) << title << "\n" << outcome.output;
        if (renameFails) {
            EXPECT_EQ(folder.world(), OLD) << title;
            EXPECT_EQ(errorLines(outcome.output), std::vector<std::string>{"Could not write \"world/seed\": "
                                                                           "Input/output error"})
                << title;
        } else {
            EXPECT_TRUE(isNew(folder.world())) << title;
        }
        EXPECT_EQ(folder.modes(), OLD_MODES) << title;
        if (OLD_GROUP != getegid()) {
            EXPECT_EQ(folder.groups(), "seed old group, map old group") << title;
        }
        EXPECT_EQ(folder.scratch.listing("world"), "map\nseed\n") << title;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFaults, ::testing::Values(Mode::Unnamed, Mode::Named),
                         [](const ::testing::TestParamInfo<Mode>& mode) {
                             return mode.param == Mode::Unnamed ? "Unnamed" : "NamedWithoutProc";
                         });

}  // namespace
