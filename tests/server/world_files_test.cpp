// The world files under runs that are killed, run side by side, meet a full
// disk or find links and FIFOs where the files belong.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "clock.h"
#include "expected_log.h"
#include "generated_world.h"
#include "lines.h"
#include "lock_waiters.h"
#include "process.h"
#include "scratch.h"
#include "system_calls.h"

namespace {

const std::string SERVER = SERVER_PATH;

// Names in world/ other than the seed and the map.
int strayEntries(const Scratch& scratch) {
    int count = 0;
    for (const std::string& name : linesOf(scratch.listing("world")))
        if (name != "seed" && name != "map") ++count;
    return count;
}

const uid_t NOBODY = 65534;

// The server as the user nobody in the scratch folder, which nobody must be
// able to reach, on the real clock: the clock library's shared state, made
// by the first process it is loaded into, would belong to root. The build
// may sit where nobody cannot reach it (a clone in root's own home, which is
// private), so nobody runs a copy of the server kept in the scratch folder.
Outcome runServerAsNobody(const Scratch& scratch) {
    const std::string server = scratch.at("server");
    if (!scratch.exists("server")) {
        std::error_code failed;
        EXPECT_TRUE(std::filesystem::copy_file(SERVER, server, failed)) << failed.message();
        EXPECT_EQ(chmod(server.c_str(), 0755), 0);
    }
    return run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "sh", "-c",
                "umask 022; exec \"$0\"", server},
               scratch.path());
}

// owner:group and the permission bits of a file, "none" when it is missing.
std::string ownership(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return "none";
    char text[64];
    snprintf(text, sizeof text, "%u:%u %o", static_cast<unsigned>(status.st_uid), static_cast<unsigned>(status.st_gid),
             static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

}  // namespace

TEST(WorldFiles, AKillAtAnyMomentLeavesASeedThatNamesTheMapBesideIt) {
    const std::vector<std::string> clocks = {"2023-11-14 22:13:20", "2030-05-05 05:05:05", "2001-09-09 01:46:40"};
    std::map<std::string, std::string> mapOfSeed;
    std::map<std::string, World> worldOfClock;
    for (const std::string& clock : clocks) {
        World world = worldOf(clock);
        mapOfSeed[world.seed] = world.map;
        worldOfClock[clock] = world;
    }
    ASSERT_EQ(mapOfSeed.size(), clocks.size());

    Scratch scratch;
    scratch.installBundle();
    ASSERT_EQ(run({SERVER}, scratch.path(), frozenClock(clocks[0])).exitCode, 0);
    std::mt19937 random(12345);
    int mismatches = 0, mostStrays = 0, clockLeftovers = 0;
    const int kills = 300;
    std::string previousSeed = scratch.read("world/seed"), previousMap = scratch.read("world/map");
    for (int trial = 0; trial < kills; ++trial) {
        const std::string& clock = clocks[trial % clocks.size()];
        pid_t killed;
        {
            Child server({SERVER}, scratch.path(), frozenClock(clock), "/dev/null");
            killed = server.pid();
            // A run takes a few milliseconds; kills land all along it and after it.
            usleep(std::uniform_int_distribution<int>(0, 6000)(random));
        }
        // What the clock library kept for the killed run would stop a later
        // process of the same pid from starting.
        clockLeftovers += access(("/dev/shm/faketime_shm_" + std::to_string(killed)).c_str(), F_OK) == 0;
        std::string seed = scratch.read("world/seed");
        auto known = mapOfSeed.find(seed);
        ASSERT_NE(known, mapOfSeed.end()) << "kill " << trial << " left the seed \"" << seed << "\"";
        std::string map = scratch.read("world/map");
        // A kill before the renames leaves the folder as it was, parted or not.
        const bool unchanged = seed == previousSeed && map == previousMap;
        if (map != known->second && !unchanged) {
            // Only a kill between the two renames parts them: the killed
            // run's whole map is in place beside the seed from before it.
            EXPECT_EQ(map, worldOfClock[clock].map) << "kill " << trial << " left a map of no seed";
            EXPECT_EQ(seed, previousSeed) << "kill " << trial << " put a seed in place before its map";
            ++mismatches;
        }
        previousSeed = seed;
        previousMap = map;
        mostStrays = std::max(mostStrays, strayEntries(scratch));
    }
    // The renames are a sliver of a run; a loaded machine widens it a little.
    EXPECT_LE(mismatches, kills / 20) << "of " << kills << " kills";
    // The next run that reaches the folder's lock removes what a killed one
    // named: at most the two new files and the two they replace.
    EXPECT_LE(mostStrays, 4);
    EXPECT_EQ(clockLeftovers, 0);
    ASSERT_EQ(run({SERVER}, scratch.path(), frozenClock(clocks[1])).exitCode, 0);
    EXPECT_EQ(scratch.listing("world"), "map\nseed\n");
    EXPECT_EQ(scratch.read("world/map"), mapOfSeed[scratch.read("world/seed")]);
}

// The servers make their files aside and wait for the folder's lock to put
// them in place: while the test holds it, every one of them waits and world/
// keeps what it held; once it is free, they take it one at a time.
TEST(WorldFiles, ServersRunningAtOnceLeaveASeedAndAMapThatBelongTogether) {
    const std::vector<std::string> clocks = {"2023-11-14 22:13:20", "2030-05-05 05:05:05"};
    std::map<std::string, std::string> mapOfSeed;
    for (const std::string& clock : clocks) {
        World world = worldOf(clock);
        mapOfSeed[world.seed] = world.map;
    }
    Scratch scratch;
    scratch.installBundle();
    for (int round = 0; round < 5; ++round) {
        scratch.write("world/seed", "1234");
        scratch.write("world/map", "old map\n");
        int folder = open(scratch.at("world").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(flock(folder, LOCK_EX), 0);
        std::vector<pid_t> servers;
        for (int i = 0; i < 16; ++i) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                Outcome outcome = run({SERVER}, scratch.path(), frozenClock(clocks[i % 2]));
                _exit(outcome.exitCode);
            }
            servers.push_back(pid);
        }
        std::vector<int> statuses(servers.size(), -1);
        size_t ended = 0, waiting = 0;
        for (int attempt = 0; attempt < 6000 && ended == 0 && waiting < servers.size(); ++attempt) {
            for (size_t i = 0; i < servers.size(); ++i)
                if (statuses[i] < 0 && waitpid(servers[i], &statuses[i], WNOHANG) == servers[i]) ++ended;
            waiting = lockWaiters(scratch.at("world"));
            if (ended == 0 && waiting < servers.size()) usleep(10000);
        }
        EXPECT_EQ(ended, 0u) << "round " << round << ": servers ended while the test held the folder's lock";
        EXPECT_EQ(waiting, servers.size()) << "round " << round;
        EXPECT_EQ(scratch.read("world/seed"), "1234") << "round " << round;
        EXPECT_EQ(scratch.read("world/map"), "old map\n") << "round " << round;
        // The forked children share the descriptor: closing it would not free the lock.
        flock(folder, LOCK_UN);
        close(folder);
        for (size_t i = 0; i < servers.size(); ++i) {
            if (statuses[i] < 0) waitpid(servers[i], &statuses[i], 0);
            EXPECT_TRUE(WIFEXITED(statuses[i]) && WEXITSTATUS(statuses[i]) == 0) << "round " << round;
        }
        std::string seed = scratch.read("world/seed");
        ASSERT_EQ(mapOfSeed.count(seed), 1u) << "round " << round << ": seed \"" << seed << "\"";
        EXPECT_EQ(scratch.read("world/map"), mapOfSeed[seed]) << "round " << round;
        EXPECT_EQ(scratch.listing("world"), "map\nseed\n") << "round " << round;
    }
}

// What stands there is no file of the world: the new file takes the place
// of the link (to a file or a folder alike) or the FIFO, with the mode of a
// new file (a link's own 0777 is no mode of a file), and what a link names
// is left as it was.
TEST(WorldFiles, LinksAndFifosAtTheWorldFilesAreReplacedNotWrittenThrough) {
    const World expected = worldOf(FIXED_CLOCK);
    struct Case {
        const char* title;
        const char* path;
        const char* link;  // its target, or null for a FIFO
    } cases[] = {
        {"a link at world/seed", "world/seed", "../outside"},
        {"a link at world/map", "world/map", "../outside"},
        {"a link to a folder at world/seed", "world/seed", "../elsewhere"},
        {"a link to a folder at world/map", "world/map", "../elsewhere"},
        {"a FIFO at world/seed", "world/seed", nullptr},
        {"a FIFO at world/map", "world/map", nullptr},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        scratch.installBundle();
        scratch.write("outside", "keep");
        scratch.makeDirectory("elsewhere");
        if (c.link == nullptr)
            ASSERT_EQ(mkfifo(scratch.at(c.path).c_str(), 0600), 0);
        else
            ASSERT_EQ(symlink(c.link, scratch.at(c.path).c_str()), 0);
        Outcome outcome =
            run({"sh", "-c", "umask 022; exec timeout -s KILL 60 \"$0\"", SERVER}, scratch.path(), frozenClock());
        EXPECT_EQ(outcome.exitCode, 0) << c.title << "\n" << outcome.output;
        EXPECT_EQ(scratch.read("outside"), "keep") << c.title;
        EXPECT_EQ(scratch.listing("elsewhere"), "") << c.title;
        EXPECT_EQ(scratch.read("world/seed"), expected.seed) << c.title;
        EXPECT_EQ(scratch.read("world/map"), expected.map) << c.title;
        EXPECT_EQ(scratch.listing("world"), "map\nseed\n") << c.title;
        struct stat status;
        ASSERT_EQ(lstat(scratch.at(c.path).c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode)) << c.title;
        EXPECT_EQ(status.st_mode & 07777, 0644u) << c.title;
    }
}

TEST(WorldFiles, TemporaryNamesOfDeadRunsAreRemovedAndThoseOfLiveRunsKept) {
    Scratch scratch;
    scratch.installBundle();
    scratch.write("world/.map.fernwickvale-tmp.dead01", "partial");
    scratch.write("world/.seed.fernwickvale-tmp.Dead02", "17");
    scratch.write("world/.map.fernwickvale-tmp.live01", "being written");
    // Names that are not this program's temporary names stay whatever they
    // are, such as a player's own copies.
    const std::string others[] = {".gitkeep",
                                  ".map.backup",
                                  ".map.saved1",
                                  ".seed.old123",
                                  ".map.fernwickvale-tmp.toolong",
                                  ".map.fernwickvale-tmp.",
                                  "notes"};
    for (const std::string& name : others) scratch.write("world/" + name, "mine");
    // A live run holds a lock on the file it writes.
    int live = open(scratch.at("world/.map.fernwickvale-tmp.live01").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    ASSERT_EQ(run({SERVER}, scratch.path(), frozenClock()).exitCode, 0);
    close(live);
    EXPECT_EQ(scratch.listing("world"),
              ".gitkeep\n.map.backup\n.map.fernwickvale-tmp.\n.map.fernwickvale-tmp.live01\n"
              ".map.fernwickvale-tmp.toolong\n.map.saved1\n.seed.old123\nmap\nnotes\nseed\n");
    for (const std::string& name : others) EXPECT_EQ(scratch.read("world/" + name), "mine") << name;
}

// A player's choice of mode and group for the world files survives the
// replacement, without set-id bits, which a data file has no use for; new
// files get the usual 0666 less the umask. A group that the running user may
// not give is refused by the system; the new file then keeps the user's own
// group and still takes the permission bits, and never a set-id bit, which on
// a file of another group would hand its program that group. Root may give
// any group, so as root the refused group is met by running the server as
// another user (nobody); a file system can refuse a group even to root (one
// that maps root to nobody), which a refused fchown stands for.
TEST(WorldFiles, ReplacedFilesKeepTheirModeAndGroup) {
    const bool root = geteuid() == 0;
    const uid_t nobody = NOBODY;
    // As root any group will do; otherwise one the user belongs to.
    gid_t group = 12345;
    if (!root) {
        gid_t groups[64];
        int count = getgroups(64, groups);
        group = getegid();
        for (int i = 0; i < count; ++i)
            if (groups[i] != getegid()) group = groups[i];
    }
    std::string noTracing;
    const bool tracing = tracingWorks(noTracing);
    enum class Refused {
        No,
        ToAnotherUser,  // run as nobody, who is not in the files' group (needs root)
        BySystem,       // every fchown of the run fails with EPERM (needs strace)
    };
    struct Case {
        const char* title;
        mode_t seedMode, mapMode;  // 0: no file before the run
        mode_t expectedSeed, expectedMap;
        Refused refused;
    } cases[] = {
        {"private files", 0600, 0640, 0600, 0640, Refused::No},
        {"no files before", 0, 0, 0644, 0644, Refused::No},
        {"one file before", 0, 0604, 0644, 0604, Refused::No},
        {"set-id and sticky bits", 06755, 03640, 0755, 0640, Refused::No},
        {"a group the user may not give", 0640, 0604, 0640, 0604, Refused::ToAnotherUser},
        {"set-id bits and a group the user may not give", 06755, 02670, 0755, 0670, Refused::ToAnotherUser},
        {"set-id bits and a group the system refuses", 06755, 02670, 0755, 0670, Refused::BySystem},
    };
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        if ((c.refused == Refused::ToAnotherUser && !root) || (c.refused == Refused::BySystem && !tracing)) {
            skipped.push_back(c.title);
            continue;
        }
        Scratch scratch;
        scratch.installBundle();
        const bool otherUser = c.refused == Refused::ToAnotherUser;
        // The other user needs to reach the folder and write world/.
        uid_t owner = otherUser ? nobody : static_cast<uid_t>(-1);
        if (otherUser) {
            ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
            ASSERT_EQ(chown(scratch.at("world").c_str(), nobody, static_cast<gid_t>(-1)), 0);
        }
        for (auto [name, mode] : {std::pair{"world/seed", c.seedMode}, std::pair{"world/map", c.mapMode}}) {
            if (mode == 0) continue;
            scratch.write(name, "old");
            ASSERT_EQ(chown(scratch.at(name).c_str(), owner, group), 0) << strerror(errno);
            ASSERT_EQ(chmod(scratch.at(name).c_str(), mode), 0);
        }
        std::vector<std::string> command = {"sh", "-c", "umask 022; exec \"$0\"", SERVER};
        Outcome outcome;
        if (otherUser) {
            outcome = runServerAsNobody(scratch);
        } else if (c.refused == Refused::BySystem) {
            outcome = runTraced(command, scratch.path(), frozenClock(), {{"fchown", "1+", "error=EPERM"}}).outcome;
        } else {
            outcome = run(command, scratch.path(), frozenClock());
        }
        EXPECT_EQ(outcome.exitCode, 0) << c.title << outcome.output;
        for (auto [name, before, expected] : {std::tuple{"world/seed", c.seedMode, c.expectedSeed},
                                              std::tuple{"world/map", c.mapMode, c.expectedMap}}) {
            struct stat status;
            ASSERT_EQ(stat(scratch.at(name).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, expected) << c.title << ": " << name;
            const gid_t ownGroup = otherUser ? nobody : getegid();
            EXPECT_EQ(status.st_gid, before == 0 || c.refused != Refused::No ? ownGroup : group)
                << c.title << ": " << name;
        }
        EXPECT_EQ(scratch.listing("world"), "map\nseed\n") << c.title;
    }
    if (!skipped.empty()) {
        std::string titles;
        for (const std::string& title : skipped) titles += (titles.empty() ? "" : "; ") + title;
        GTEST_SKIP() << "the other cases passed; not met here: " << titles
                     << (root ? "" : " (a group the user may not give needs root to set up)")
                     << (tracing ? "" : " (" + noTracing + ")");
    }
}

// Nobody is locked out of a world by another user's save. Root's run in a
// player's folder gives the replaced files back to the player, who can save
// again; in a world/ that everyone may write, a second user may save over
// the first one's files although the system lets only their owner link them
// (fs.protected_hardlinks), since the files are kept by a copy instead of a
// second name while the new pair is put in place. The new files are then
// the second user's, with the old mode.
TEST(WorldFiles, NobodyIsLockedOutOfAWorldByAnotherUsersSave) {
    if (geteuid() != 0) GTEST_SKIP() << "a second user's files need root to set up";
    {
        Scratch player;
        player.installBundle();
        ASSERT_EQ(chmod(player.path().c_str(), 0755), 0);
        ASSERT_EQ(chown(player.at("world").c_str(), NOBODY, NOBODY), 0);
        ASSERT_EQ(chmod(player.at("world").c_str(), 0700), 0);
        for (const char* name : {"world/seed", "world/map"}) {
            player.write(name, "the player's");
            ASSERT_EQ(chown(player.at(name).c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(chmod(player.at(name).c_str(), 0600), 0);
        }
        Outcome asRoot = run({SERVER}, player.path(), frozenClock());
        EXPECT_EQ(asRoot.exitCode, 0) << asRoot.output;
        for (const char* name : {"world/seed", "world/map"})
            EXPECT_EQ(ownership(player.at(name)), "65534:65534 600") << "after root's run: " << name;
        Outcome again = runServerAsNobody(player);
        EXPECT_EQ(again.exitCode, 0) << "the player's next save\n" << again.output;
        EXPECT_EQ(player.listing("world"), "map\nseed\n");
    }
    Scratch shared;
    shared.installBundle();
    ASSERT_EQ(chmod(shared.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.at("world").c_str(), 0777), 0);
    ASSERT_EQ(run({SERVER}, shared.path(), frozenClock()).exitCode, 0);
    for (const char* name : {"world/seed", "world/map"}) ASSERT_EQ(chmod(shared.at(name).c_str(), 0644), 0);
    Outcome second = runServerAsNobody(shared);
    EXPECT_EQ(second.exitCode, 0) << "the second user's save\n" << second.output;
    EXPECT_EQ(shared.listing("world"), "map\nseed\n");
    EXPECT_NE(shared.read("world/seed"), worldOf(FIXED_CLOCK).seed) << "the second user's world is not in place";
    for (const char* name : {"world/seed", "world/map"})
        EXPECT_EQ(ownership(shared.at(name)), "65534:65534 644") << "after the second user's save: " << name;
}

// Needs root to mount a small file system; skipped otherwise.
TEST(WorldFiles, AFullDiskKeepsThePreviousSeedAndMapTogether) {
    Scratch scratch;
    scratch.installBundle();
    if (geteuid() != 0 || mount("tmpfs", scratch.at("world").c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a small file system for world/ needs root (mount: " << strerror(errno) << ")";
    const std::string oldMap = repeated(repeated("7 ", 50) + "\n", 50);
    struct Case {
        const char* title;
        long freePages;
        std::string log;
    } cases[] = {
        {"no room for the seed", 0,
         serverLine("Initializing") + serverLine("Loading Mods") + serverLine("Starting") +
             serverError("Could not write \"world/seed\": No space left on device")},
        {"room for the seed but not the map", 1,
         serverLine("Initializing") + serverLine("Loading Mods") + serverLine("Starting") +
             serverLine("Generating Map") + serverLine("Saving Map") +
             serverError("Could not write \"world/map\": No space left on device")},
    };
    for (const Case& c : cases) {
        scratch.write("world/seed", "1234");
        scratch.write("world/map", oldMap);
        // Fill the file system, then give back the pages the case leaves free.
        {
            std::string filler(4096, 'f');
            FILE* fill = fopen(scratch.at("world/filler").c_str(), "w");
            ASSERT_NE(fill, nullptr);
            while (fwrite(filler.data(), 1, filler.size(), fill) == filler.size() && fflush(fill) == 0) {
            }
            fclose(fill);
            struct stat status;
            ASSERT_EQ(stat(scratch.at("world/filler").c_str(), &status), 0);
            long pages = status.st_size / 4096;
            ASSERT_EQ(truncate(scratch.at("world/filler").c_str(), (pages - c.freePages) * 4096), 0);
        }
        Outcome outcome = run({SERVER}, scratch.path(), frozenClock());
        EXPECT_EQ(outcome.exitCode, 1) << c.title;
        EXPECT_EQ(outcome.output, c.log) << c.title;
        EXPECT_EQ(scratch.read("world/seed"), "1234") << c.title;
        EXPECT_EQ(scratch.read("world/map"), oldMap) << c.title;
        EXPECT_EQ(scratch.listing("world"), "filler\nmap\nseed\n") << c.title;
        unlink(scratch.at("world/filler").c_str());
    }
    umount(scratch.at("world").c_str());
}
