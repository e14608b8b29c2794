// The renderer as a process in scratch folders: what it writes, where, and
// what a failed, killed or hostile run leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "clock.h"
#include "commit_protocol.h"
#include "expected_log.h"
#include "lock_waiters.h"
#include "odd_files.h"
#include "pattern_world.h"
#include "picture.h"
#include "png_file.h"
#include "process.h"
#include "scratch.h"
#include "system_calls.h"

namespace {

const std::string RENDER = RENDER_PATH;

std::string line(const std::string& message) { return logLine("RENDER", 0, message); }
std::string warning(const std::string& message) { return logLine("RENDER", 1, message); }
std::string error(const std::string& message) { return logLine("RENDER", 2, message); }

const std::string STARTED = startLines("RENDER");
const std::string FIVE_LINES = STARTED + line("Loading Map") + line("Saving Picture");

PngFile decoded(const std::string& bytes) {
    PngFile png;
    std::string why;
    EXPECT_TRUE(decodePng(bytes, png, why)) << why;
    return png;
}

const Image BLACK = expectedPicture(std::vector<std::vector<int>>(50, std::vector<int>(50, EMPTY)), {0}, 750, 750);

}  // namespace

TEST(Render, WritesTheFirstFrameOfTheWindowWithTheSeed) {
    Scratch scratch;
    auto cells = writePatternWorld(scratch);
    scratch.write("world/seed", "1700000000");
    Outcome outcome = run({RENDER}, scratch.path());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    EXPECT_EQ(outcome.output, FIVE_LINES);
    EXPECT_EQ(scratch.listing("world"), "map\nmap.png\nseed\n");
    const std::string bytes = scratch.read("world/map.png");
    PngFile png = decoded(bytes);
    EXPECT_EQ(png.bitDepth, 4);
    EXPECT_EQ(png.colourType, 3) << "six colours: a palette";
    EXPECT_EQ(difference(png.image, expectedPicture(cells, TEST_COLOURS, 750, 750)), "");
    EXPECT_EQ(png.texts, (std::map<std::string, std::string>{{"Seed", "1700000000"}}));

    // "-" writes the same bytes to standard output; the log goes to standard error.
    Outcome piped = run({"sh", "-c", "exec \"$0\" - 2>log", RENDER}, scratch.path());
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_TRUE(piped.output == bytes) << "standard output differs from the file";
    EXPECT_EQ(scratch.read("log"), FIVE_LINES);

    // Other scales draw the same cells at N pixels each, here to a path
    // given, up to the largest (16 is refused below).
    for (int scale : {1, 4, 14, 15}) {
        Outcome scaled = run({RENDER, "--scale", std::to_string(scale), "scaled.png"}, scratch.path());
        EXPECT_EQ(scaled.exitCode, 0) << scale;
        Image expected = expectedPicture(cells, TEST_COLOURS, 50 * scale, 50 * scale, scale);
        EXPECT_EQ(difference(decoded(scratch.read("scaled.png")).image, expected), "") << "scale " << scale;
    }
    Outcome equals = run({RENDER, "--scale=2", "scaled.png"}, scratch.path());
    EXPECT_EQ(equals.exitCode, 0);
    EXPECT_EQ(decoded(scratch.read("scaled.png")).image.width, 100);
}

TEST(Render, TheSeedChunkHoldsOnlyASeedTheServerCouldHaveWritten) {
    const std::string huge(1 << 20, '7');
    struct Case {
        const char* seed;   // null: no world/seed
        const char* chunk;  // null: no tEXt chunk
    } cases[] = {
        {"1700000000", "1700000000"},
        {"-2147483648", "-2147483648"},
        {"2147483647", "2147483647"},
        {"0", "0"},
        {"2147483648", nullptr},
        {"-2147483649", nullptr},
        {"12\n", nullptr},
        {"", nullptr},
        {"-", nullptr},
        {"12a", nullptr},
        {"99999999999", nullptr},
        {nullptr, nullptr},
        // Past the longest seed's 11 characters, however it begins.
        {"-21474836480", nullptr},
        {"170000000000", nullptr},
        {"-2147483648\n", nullptr},
        {huge.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        writePatternWorld(scratch);
        if (c.seed != nullptr) scratch.write("world/seed", c.seed);
        const std::string title = c.seed == nullptr ? "no seed" : "seed \"" + std::string(c.seed).substr(0, 20) + "\"";
        ASSERT_EQ(run({RENDER}, scratch.path()).exitCode, 0) << title;
        PngFile png = decoded(scratch.read("world/map.png"));
        std::map<std::string, std::string> expected;
        if (c.chunk != nullptr) expected["Seed"] = c.chunk;
        EXPECT_EQ(png.texts, expected) << title;
    }
}

// Up to 256 colours the picture is a palette of the fewest bits a pixel
// that number them, past that 8-bit RGB; the pixels are the same either way.
TEST(Render, APaletteOfTheFewestBitsWhereTheColoursAllowIt) {
    struct Case {
        int colours;
        int bitDepth;
        int colourType;  // 3: palette, 2: RGB
    } cases[] = {
        {1, 1, 3}, {2, 1, 3}, {3, 2, 3}, {4, 2, 3}, {5, 4, 3}, {16, 4, 3}, {17, 8, 3}, {256, 8, 3}, {257, 8, 2},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        const Image expected = writeWorldOfColours(scratch, c.colours);
        ASSERT_EQ(run({RENDER}, scratch.path()).exitCode, 0) << c.colours;
        PngFile png = decoded(scratch.read("world/map.png"));
        EXPECT_EQ(png.bitDepth, c.bitDepth) << c.colours << " colours";
        EXPECT_EQ(png.colourType, c.colourType) << c.colours << " colours";
        EXPECT_EQ(difference(png.image, expected), "") << c.colours << " colours";
    }
}

// pngcheck, which knows the format's rules better than a decoder that
// forgives, finds nothing to say of palette, RGB and scaled pictures.
TEST(Render, PngcheckFindsNoFaultInThePictures) {
    if (run({"sh", "-c", "command -v pngcheck"}, "/").exitCode != 0)
        GTEST_SKIP() << "pngcheck is not installed (bash tools/setup test installs it)";
    struct Case {
        int colours;
        int scale;
    } cases[] = {{1, 1}, {3, 2}, {6, 15}, {200, 7}, {257, 15}, {257, 1}};
    for (const Case& c : cases) {
        Scratch scratch;
        writeWorldOfColours(scratch, c.colours, c.scale);
        scratch.write("world/seed", "-2147483648");
        const std::string title = std::to_string(c.colours) + " colours at scale " + std::to_string(c.scale);
        ASSERT_EQ(run({RENDER, "--scale", std::to_string(c.scale)}, scratch.path()).exitCode, 0) << title;
        Outcome checked = run(withErrors({"pngcheck", "-q", "world/map.png"}), scratch.path());
        EXPECT_EQ(checked.exitCode, 0) << title << "\n" << checked.output;
        EXPECT_EQ(checked.output, "") << title;
    }
}

TEST(Render, OptionsAndWrongInvocations) {
    Scratch scratch;
    auto cells = writePatternWorld(scratch);
    Outcome help = run({RENDER, "--help"}, scratch.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Usage: render [--scale N] [OUTPUT.png | -]\n", 0), 0u) << help.output;
    // Each option that the help lists, the man page explains.
    const std::string manual = readFile(std::string(SOURCE_DIR) + "/packaging/render.6");
    std::istringstream listed(help.output);
    int options = 0;
    for (std::string entry; std::getline(listed, entry);) {
        if (entry.rfind("  --", 0) != 0) continue;
        const std::string option = entry.substr(2, entry.find(' ', 2) - 2);
        EXPECT_NE(manual.find("\\-\\-" + option.substr(2)), std::string::npos) << option << " is not in render.6";
        ++options;
    }
    EXPECT_EQ(options, 3) << help.output;
    Outcome version = run({RENDER, "--version"}, scratch.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "render " PROJECT_VERSION "\n");
    for (const char* option : {"--help", "--version"}) {
        Outcome full = run({"sh", "-c", "\"$0\" \"$1\" 2>&1 >/dev/full", RENDER, option}, scratch.path());
        EXPECT_EQ(full.exitCode, 1) << option;
        EXPECT_EQ(full.output, "render: cannot write the output: No space left on device\n") << option;
    }

    struct Case {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--scale", "0"}, "--scale takes a number from 1 to 15, not \"0\""},
        {{"--scale", "16"}, "not \"16\""},
        {{"--scale", "+3"}, "not \"+3\""},
        {{"--scale=1.5"}, "not \"1.5\""},
        {{"--scale"}, "--scale needs a number"},
        {{"--colour"}, "unknown option --colour"},
        {{"-x", "a.png"}, "unknown option -x"},
        {{"a.png", "b.png"}, "at most one output"},
        {{""}, "the output path is empty"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {RENDER};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        Outcome outcome = run(withErrors(argv), scratch.path());
        EXPECT_EQ(outcome.exitCode, 2) << c.says;
        const std::string first = outcome.output.substr(0, outcome.output.find('\n'));
        EXPECT_EQ(first.rfind("render: ", 0), 0u) << outcome.output;
        EXPECT_NE(first.find(c.says), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("Usage: render"), std::string::npos) << c.says;
    }
    // Nothing was written by any of them. After "--" every argument is the
    // output, whatever it looks like.
    EXPECT_EQ(scratch.listing("."), "game\nmods\nworld\n");
    for (const char* name : {"-odd.png", "--help", "--version", "--scale", "--scale=2", "--"}) {
        Outcome outcome = run({RENDER, "--", name}, scratch.path());
        EXPECT_EQ(outcome.exitCode, 0) << name;
        EXPECT_EQ(outcome.output, FIVE_LINES) << name;
        EXPECT_TRUE(scratch.exists(name)) << name;
        EXPECT_EQ(difference(decoded(scratch.read(name)).image, expectedPicture(cells, TEST_COLOURS, 750, 750)), "")
            << name;
        unlink(scratch.at(name).c_str());
    }
    // The longest name a file may have leaves no room for a full temporary name beside it.
    const std::string longest(255, 'n');
    EXPECT_EQ(run({RENDER, longest}, scratch.path()).exitCode, 0);
    EXPECT_EQ(scratch.listing("."), "game\nmods\n" + longest + "\nworld\n");
}

// A picture named directly in the root folder goes there, as anywhere else.
// Only root may write there; another user meets the system's refusal.
TEST(Render, APictureDirectlyInTheRootFolder) {
    Scratch scratch;
    auto cells = writePatternWorld(scratch);
    const std::string picture = "/fernwickvale-render-test-" + std::to_string(getpid()) + ".png";
    Outcome outcome = run({RENDER, picture}, scratch.path());
    if (geteuid() == 0) {
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        EXPECT_EQ(difference(decoded(readFile(picture)).image, expectedPicture(cells, TEST_COLOURS, 750, 750)), "");
        EXPECT_EQ(unlink(picture.c_str()), 0);
    } else {
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.output, FIVE_LINES + error("Could not write \"" + picture + "\": Permission denied"));
    }
    EXPECT_EQ(scratch.listing("."), "game\nmods\nworld\n");
    EXPECT_EQ(scratch.listing("world"), "map\n");
}

// A picture file is replaced: one at the path, or the one that a link (or a
// chain of them) there names, which keeps its mode while the link stays.
// Nothing but the picture is left beside it, and other names of the file
// it replaces keep the old one.
TEST(Render, ReplacesThePictureFileAtThePathOrTheOneALinkNames) {
    // The longest chain that is followed: world/map.png, then hop1 to hop39.
    std::vector<std::pair<std::string, std::string>> longest = {{"world/map.png", "hop1"}};
    for (int i = 1; i < 40; ++i)
        longest.push_back(
            {"world/hop" + std::to_string(i), i < 39 ? "hop" + std::to_string(i + 1) : "../elsewhere.png"});
    struct Case {
        const char* title;
        std::vector<std::pair<std::string, std::string>> links;  // name -> target, made in this order
        std::string picture;                                     // where the picture must be
        bool hard;                                               // world/map.png a hard link of elsewhere.png
    } cases[] = {
        {"a link to a file elsewhere", {{"world/map.png", "../elsewhere.png"}}, "elsewhere.png", false},
        {"a chain of links", {{"world/map.png", "hop"}, {"world/hop", "../elsewhere.png"}}, "elsewhere.png", false},
        {"a chain of 40 links", longest, "elsewhere.png", false},
        {"a dangling link", {{"world/map.png", "../nowhere.png"}}, "nowhere.png", false},
        {"a hard link to a file elsewhere", {}, "world/map.png", true},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        auto cells = writePatternWorld(scratch);
        scratch.write("elsewhere.png", "keep");
        ASSERT_EQ(chmod(scratch.at("elsewhere.png").c_str(), 0604), 0);
        if (c.hard) {
            ASSERT_EQ(link(scratch.at("elsewhere.png").c_str(), scratch.at("world/map.png").c_str()), 0);
        }
        for (const auto& [name, target] : c.links) ASSERT_EQ(symlink(target.c_str(), scratch.at(name).c_str()), 0);
        Outcome outcome = run({RENDER}, scratch.path());
        EXPECT_EQ(outcome.exitCode, 0) << c.title << outcome.output;
        struct stat status;
        ASSERT_EQ(lstat(scratch.at(c.picture).c_str(), &status), 0) << c.title;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << c.title;
        EXPECT_EQ(status.st_mode & 07777, c.picture == "nowhere.png" ? 0644u : 0604u) << c.title;
        EXPECT_EQ(difference(decoded(scratch.read(c.picture)).image, expectedPicture(cells, TEST_COLOURS, 750, 750)),
                  "")
            << c.title;
        for (const auto& link : c.links) {
            ASSERT_EQ(lstat(scratch.at(link.first).c_str(), &status), 0) << c.title;
            EXPECT_TRUE(S_ISLNK(status.st_mode)) << c.title << ": " << link.first;
        }
        if (c.hard) {
            EXPECT_EQ(scratch.read("elsewhere.png"), "keep") << c.title;
        }
        EXPECT_EQ(scratch.listing("."), std::string("elsewhere.png\ngame\nmods\n") +
                                            (c.picture == "nowhere.png" ? "nowhere.png\n" : "") + "world\n")
            << c.title;
        std::set<std::string> inWorld = {"map", "map.png"};
        for (const auto& link : c.links) inWorld.insert(link.first.substr(6));
        std::string expected;
        for (const std::string& name : inWorld) expected += name + "\n";
        EXPECT_EQ(scratch.listing("world"), expected) << c.title;
    }
}

// Root's picture over a player's keeps it the player's: owner, group and mode.
TEST(Render, APictureReplacedByRootKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "a picture of another user needs root to set up";
    Scratch scratch;
    writePatternWorld(scratch);
    scratch.write("world/map.png", "the player's");
    ASSERT_EQ(chown(scratch.at("world/map.png").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(scratch.at("world/map.png").c_str(), 0640), 0);
    ASSERT_EQ(run({RENDER}, scratch.path()).exitCode, 0);
    struct stat status;
    ASSERT_EQ(stat(scratch.at("world/map.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// What is not a picture file is refused, exit 1, and left as it was: a
// device, a FIFO, a socket, a folder, a link to any of those, links that
// never end. As root a device is exactly what must never be replaced; the
// devices are then copies in the scratch folder (of /dev/null and
// /dev/full), so that a renderer that replaced them would harm no other
// program. Others cannot replace /dev's, so they meet those.
TEST(Render, RefusesAPathThatIsNoPictureFile) {
    const bool root = geteuid() == 0;
    const std::string null = root ? "null" : "/dev/null", full = root ? "full" : "/dev/full";
    struct Case {
        std::string output;
        // "fifo", "socket", "folder", "file" (a file named file), "device:MINOR", "link:TARGET", "link to
        // fifo", "chain:N", "loop", a chain or a loop for the folder the output is in ("folder chain:60",
        // "folder loop"), or ""
        std::string setup;
        std::string says;
    } cases[] = {
        {null, root ? "device:3" : "", "it is a character device, not a picture file"},
        {full, root ? "device:7" : "", "it is a character device, not a picture file"},
        {".", "", "it is a folder, not a picture file"},
        {"world/", "", "it is a folder, not a picture file"},
        {"missing/", "", "it names a folder, not a picture file"},
        {"out.png", "fifo", "it is a FIFO, not a picture file"},
        {"out.png", "socket", "it is a socket, not a picture file"},
        {"out.png", "folder", "it is a folder, not a picture file"},
        {"out.png", "link:world", "it is a link to a folder, not a picture file"},
        {"out.png", "link:" + null, "it is a link to a character device, not a picture file"},
        {"out.png", "link to fifo", "it is a link to a FIFO, not a picture file"},
        {"out.png", "loop", "it is a loop of links that never reaches a file"},
        {"out.png", "chain:60", "it is a chain of 60 links, more than the 40 that are followed"},
        {"out.png", "chain:41", "it is a chain of 41 links, more than the 40 that are followed"},
        // A file where a folder is looked up: the system's reason.
        {"file/out.png", "file", "Not a directory"},
        {"file/", "file", "Not a directory"},
        {"far/out.png", "folder loop", "it is a loop of links that never reaches a file"},
        {"far/out.png", "folder chain:60", "it is a chain of 61 links, more than the 40 that are followed"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        writePatternWorld(scratch);
        const std::string path = c.output[0] == '/' ? c.output : scratch.at(c.output);
        if (c.setup == "fifo") {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else if (c.setup == "socket") {
            ASSERT_EQ(makeOddFile(path, {"socket", "a socket"}), "");
        } else if (c.setup == "folder") {
            scratch.makeDirectory(c.output);
        } else if (c.setup.rfind("device:", 0) == 0) {
            ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, std::stoi(c.setup.substr(7)))), 0)
                << strerror(errno);
        } else if (c.setup.rfind("link:", 0) == 0) {
            if (c.setup == "link:null") {
                ASSERT_EQ(mknod(scratch.at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            }
            ASSERT_EQ(symlink(c.setup.substr(5).c_str(), path.c_str()), 0);
        } else if (c.setup == "loop") {
            ASSERT_EQ(symlink("back.png", path.c_str()), 0);
            ASSERT_EQ(symlink("out.png", scratch.at("back.png").c_str()), 0);
        } else if (c.setup == "file") {
            scratch.write("file", "keep");
        } else if (c.setup == "link to fifo") {
            ASSERT_EQ(mkfifo(scratch.at("pipe").c_str(), 0644), 0);
            ASSERT_EQ(symlink("pipe", path.c_str()), 0);
        } else if (c.setup.rfind("chain:", 0) == 0) {
            const int links = std::stoi(c.setup.substr(6));
            ASSERT_EQ(symlink("link1", path.c_str()), 0);
            for (int i = 1; i < links; ++i)
                ASSERT_EQ(
                    symlink(("link" + std::to_string(i + 1)).c_str(), scratch.at("link" + std::to_string(i)).c_str()),
                    0);
        } else if (c.setup == "folder loop") {
            ASSERT_EQ(symlink("back", scratch.at("far").c_str()), 0);
            ASSERT_EQ(symlink("far", scratch.at("back").c_str()), 0);
        } else if (c.setup == "folder chain:60") {
            // far, then link1 to link60, which names world/: 61 links.
            ASSERT_EQ(symlink("link1", scratch.at("far").c_str()), 0);
            for (int i = 1; i <= 60; ++i) {
                const std::string next = i < 60 ? "link" + std::to_string(i + 1) : "world";
                ASSERT_EQ(symlink(next.c_str(), scratch.at("link" + std::to_string(i)).c_str()), 0);
            }
        }
        struct stat before;
        const bool existed = lstat(path.c_str(), &before) == 0;
        const std::string listing = scratch.listing(".") + scratch.listing("world");
        Outcome outcome = run({RENDER, c.output}, scratch.path());
        EXPECT_EQ(outcome.exitCode, 1) << c.output << " " << c.setup;
        EXPECT_EQ(outcome.output, FIVE_LINES + error("Could not write \"" + c.output + "\": " + c.says))
            << c.output << " " << c.setup;
        EXPECT_EQ(scratch.listing(".") + scratch.listing("world"), listing) << c.output << " " << c.setup;
        struct stat after;
        if (existed) {
            ASSERT_EQ(lstat(path.c_str(), &after), 0) << c.output;
            EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mode == before.st_mode) << c.output << " " << c.setup;
        }
    }
}

// A link is followed where the system's guard for links in shared folders
// (fs.protected_symlinks=1) would follow it, whatever this machine's own
// setting: in a sticky folder that everyone may write, another user's link
// is not, so that no one can plant a link where root puts a picture and have
// root replace a file of their choosing. Setting up another user's links
// needs root.
TEST(Render, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to set up";
    const uid_t root = 0, nobody = 65534;
    const std::string guard =
        ", a sticky folder that everyone may write, where a link is followed only for its "
        "owner or the folder's";
    struct Case {
        const char* title;
        mode_t folderMode;
        uid_t folderOwner;
        // name in shared/ -> target, owner; made in this order
        std::vector<std::tuple<std::string, std::string, uid_t>> links;
        std::string output;
        std::string says;  // "" when the link is followed and the picture replaces victim
    } cases[] = {
        {"another user's link",
         01777,
         root,
         {{"out.png", "../victim", nobody}},
         "shared/out.png",
         "it is a link of another user in \"shared\"" + guard},
        {"another user's link, its folder reached through a link",
         01777,
         root,
         {{"out.png", "../victim", nobody}},
         "alias/out.png",
         "it is a link of another user in \"shared\"" + guard},
        {"another user's link on the way",
         01777,
         root,
         {{"up", "..", nobody}},
         "shared/up/victim",
         "it goes through \"shared/up\", a link of another user in \"shared\"" + guard},
        {"another user's link later in the chain",
         01777,
         root,
         {{"out.png", "hop", root}, {"hop", "../victim", nobody}},
         "shared/out.png",
         "it goes through \"shared/hop\", a link of another user in \"shared\"" + guard},
        {"the caller's own link", 01777, root, {{"out.png", "../victim", root}}, "shared/out.png", ""},
        {"the folder's owner's link", 01777, nobody, {{"out.png", "../victim", nobody}}, "shared/out.png", ""},
        {"another user's link where the folder is not sticky",
         0777,
         root,
         {{"out.png", "../victim", nobody}},
         "shared/out.png",
         ""},
        {"another user's link where not everyone may write",
         01775,
         root,
         {{"out.png", "../victim", nobody}},
         "shared/out.png",
         ""},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        auto cells = writePatternWorld(scratch);
        scratch.write("victim", "keep");
        ASSERT_EQ(chmod(scratch.at("victim").c_str(), 0600), 0);
        scratch.makeDirectory("shared");
        ASSERT_EQ(symlink("shared", scratch.at("alias").c_str()), 0);
        ASSERT_EQ(chown(scratch.at("shared").c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(chmod(scratch.at("shared").c_str(), c.folderMode), 0);
        for (const auto& [name, target, owner] : c.links) {
            const std::string link = scratch.at("shared/" + name);
            ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
            ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
        }
        const std::string before = scratch.listing(".") + scratch.listing("shared");
        Outcome outcome = run({RENDER, c.output}, scratch.path());
        if (c.says.empty()) {
            EXPECT_EQ(outcome.exitCode, 0) << c.title << "\n" << outcome.output;
            EXPECT_EQ(difference(decoded(scratch.read("victim")).image, expectedPicture(cells, TEST_COLOURS, 750, 750)),
                      "")
                << c.title;
        } else {
            EXPECT_EQ(outcome.exitCode, 1) << c.title;
            EXPECT_EQ(outcome.output, FIVE_LINES + error("Could not write \"" + c.output + "\": " + c.says)) << c.title;
            EXPECT_EQ(scratch.read("victim"), "keep") << c.title;
        }
        EXPECT_EQ(scratch.listing(".") + scratch.listing("shared"), before) << c.title;
    }
}

// The leak checker of a sanitized build cannot work under strace.
const char* const UNDER_STRACE = "ASAN_OPTIONS=detect_leaks=0";

// Hides /proc/self/fd from the renderer, which then makes its picture
// under a temporary name from the start, as where there are no unnamed files.
#define WITHOUT_UNNAMED_FILES "-e inject=access:error=ENOENT"
const Fault NO_UNNAMED_FILES = {"access", "1+", "error=ENOENT"};

// Which writes of a clean run, counted from 1 as strace counts them, write
// the picture to world/map.png, in a folder made by makeWorld; with unnamed
// files or under a temporary name.
std::vector<int> pictureWrites(const std::function<void(const Scratch&)>& makeWorld, bool unnamed) {
    Scratch scratch;
    makeWorld(scratch);
    std::vector<Fault> faults;
    if (!unnamed) faults.push_back(NO_UNNAMED_FILES);
    TracedRun traced = runTraced({RENDER}, scratch.path(), {}, faults, true);
    EXPECT_EQ(traced.outcome.exitCode, 0) << traced.outcome.output;
    std::vector<int> writes;
    for (size_t i : findCalls(traced.calls, "write", scratch.at("world/")))
        if (traced.calls[i].name == "write") writes.push_back(traced.calls[i].occurrence);
    EXPECT_FALSE(writes.empty()) << "no write of the picture";
    if (writes.empty()) writes.push_back(0);
    return writes;
}

// A world of 257 colours, whose picture takes several writes.
void writeWorldOfManyColours(const Scratch& scratch) {
    scratch.write("game/mods", "t\n");
    std::string mod, map;
    for (int i = 0; i < 256; ++i) {
        char entry[32];
        snprintf(entry, sizeof entry, "n%d #%02X%02X%02X\n", i, i, 255 - i, i * 7 % 256);
        mod += entry;
    }
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < 50; ++y) map += std::to_string((x * 50 + y) * 37 % 257) + " ";
        map += "\n";
    }
    scratch.write("mods/t", mod);
    scratch.write("world/map", map);
}

// A run that cannot write its picture says why, exits 1 and leaves the
// folder as it found it; one killed on its way leaves the previous picture.
TEST(RenderFaults, AFailedOrKilledRunLeavesThePreviousPicture) {
    const std::string old = "the previous picture";
    const std::vector<int> unnamed = pictureWrites(writeWorldOfManyColours, true);
    const std::vector<int> named = pictureWrites(writeWorldOfManyColours, false);
    ASSERT_GE(unnamed.size(), 2u);
    const std::string first = std::to_string(unnamed[0]), second = std::to_string(unnamed[1]);
    const std::string firstNamed = std::to_string(named[0]);
    struct Case {
        const char* title;
        std::string shell;  // runs the renderer as "$@"
        const char* setup;  // "no world", "directory" or ""
        int status;         // -1: killed
        std::string log;
    } cases[] = {
        {"no world folder", "exec \"$@\"", "no world", 1,
         FIVE_LINES + error("Could not write \"world/map.png\": No such file or directory")},
        {"a directory at the path", "exec \"$@\"", "directory", 1,
         FIVE_LINES + error("Could not write \"world/map.png\": it is a folder, not a picture file")},
        // The renderer does not die of the signal: the write fails.
        {"a file size limit", "ulimit -f 4; exec \"$@\"", "", 1,
         FIVE_LINES + error("Could not write \"world/map.png\": File too large")},
        // The first write of the picture.
        {"a full disk",
         "exec " STRACE_PATH " -f -qq -o /dev/null -e trace=write -e inject=write:error=ENOSPC:when=" + first +
             " \"$@\"",
         "", 1, FIVE_LINES + error("Could not write \"world/map.png\": No space left on device")},
        {"a full disk, without unnamed files",
         "exec " STRACE_PATH " -f -qq -o /dev/null -e trace=write,access " WITHOUT_UNNAMED_FILES
         " -e inject=write:error=ENOSPC:when=" +
             firstNamed + " \"$@\"",
         "", 1, FIVE_LINES + error("Could not write \"world/map.png\": No space left on device")},
        {"standard output on a full device", "exec \"$@\" - 2>&1 >/dev/full", "", 1,
         FIVE_LINES + error("Could not write the picture to standard output: No space left on device")},
        {"killed while it writes",
         "exec " STRACE_PATH " -f -qq -o /dev/null -e trace=write -e inject=write:signal=SIGKILL:when=" + second +
             " \"$@\"",
         "", -1, FIVE_LINES},
        {"killed as it names the picture",
         "exec " STRACE_PATH " -f -qq -o /dev/null -e trace=linkat -e inject=linkat:signal=SIGKILL \"$@\"", "", -1,
         FIVE_LINES},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        writeWorldOfManyColours(scratch);
        const std::string setup = c.setup;
        if (setup == "no world") {
            unlink(scratch.at("world/map").c_str());
            rmdir(scratch.at("world").c_str());
        } else if (setup == "directory") {
            scratch.makeDirectory("world/map.png");
        } else {
            scratch.write("world/map.png", old);
        }
        const std::string before = scratch.listing(".") + (setup == "no world" ? "" : scratch.listing("world"));
        Outcome outcome = run({"bash", "-c", c.shell, "render", RENDER}, scratch.path(), {UNDER_STRACE});
        EXPECT_EQ(outcome.exitCode, c.status) << c.title;
        EXPECT_EQ(outcome.signal, c.status == -1 ? SIGKILL : 0) << c.title;
        EXPECT_EQ(outcome.output, c.log) << c.title;
        EXPECT_EQ(scratch.listing(".") + (setup == "no world" ? "" : scratch.listing("world")), before) << c.title;
        if (setup.empty()) {
            EXPECT_EQ(scratch.read("world/map.png"), old) << c.title;
        }
    }
}

// A reader that has gone before the picture is written (as `render - |
// head -c1` may leave it) is a failed write, reported, not a death by
// signal; one gone from the log alone (`render | head -c1`) costs the log's
// lines and nothing else.
TEST(RenderFaults, AClosedPipeAtStandardOutputIsAFailedWriteOfWhatGoesThere) {
    struct Case {
        const char* output;  // the renderer's argument
        int status;
        const char* errors;  // what it says on standard error
        bool written;        // world/map.png
    } cases[] = {
        {"-", 1, "Could not write the picture to standard output: Broken pipe", false},
        {"world/map.png", 0, "", true},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        const Image expected = writeWorldOfColours(scratch, 257);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A parent may have left the signal ignored, which a child inherits.
            signal(SIGPIPE, SIG_DFL);
            int ends[2];
            const int log = open(scratch.at("log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (pipe(ends) != 0 || log < 0 || chdir(scratch.path().c_str()) != 0) _exit(127);
            close(ends[0]);
            dup2(ends[1], STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            execl(RENDER.c_str(), RENDER.c_str(), c.output, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status)) {
            ADD_FAILURE() << c.output << ": killed by signal " << WTERMSIG(status);
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.output;
        const std::string said = *c.errors == '\0' ? "" : FIVE_LINES + error(c.errors);
        EXPECT_EQ(scratch.read("log"), said) << c.output;
        EXPECT_EQ(scratch.exists("world/map.png"), c.written) << c.output;
        if (c.written) {
            EXPECT_EQ(difference(decoded(scratch.read("world/map.png")).image, expected), "");
        }
    }
}

// A close that fails (where a file system reports a lost write only then)
// fails the run: it says so, exits 1 and leaves the previous picture. The
// close is the first of the picture's descriptor in a clean run.
TEST(RenderFaults, AFailedCloseOfThePictureFailsTheRun) {
    struct Case {
        const char* title;
        bool unnamed;         // with unnamed files, or temporary names from the start
        const char* output;   // the redirections of the renderer run as "$0"
        const char* picture;  // the path of the picture's descriptor
        std::string log;
    } cases[] = {
        {"to world/map.png", true, ">log 2>&1", "world/",
         error("Could not write \"world/map.png\": Input/output error")},
        {"to world/map.png, without unnamed files", false, ">log 2>&1", "world/",
         error("Could not write \"world/map.png\": Input/output error")},
        {"to standard output", true, "- >out.png 2>log", "out.png",
         error("Could not write the picture to standard output: Input/output error")},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        writePatternWorld(scratch);
        const std::vector<std::string> shell = {"sh", "-c", std::string("exec \"$0\" ") + c.output, RENDER};
        std::vector<Fault> faults;
        if (!c.unnamed) faults.push_back(NO_UNNAMED_FILES);
        TracedRun clean = runTraced(shell, scratch.path(), {}, faults, true);
        ASSERT_EQ(clean.outcome.exitCode, 0) << c.title;
        // The renderer's closes, after the shell's (which opened the redirections) and its exec.
        const std::vector<size_t> execs = findCalls(clean.calls, "execve");
        ASSERT_FALSE(execs.empty()) << c.title;
        int when = 0;
        for (size_t i : findCalls(clean.calls, "close", "<" + scratch.at(c.picture), execs.back())) {
            const std::string path = descriptorPath(clean.calls[i]);
            if (when == 0 && path != scratch.at("world/map") && path != scratch.at("world/seed"))
                when = clean.calls[i].occurrence;
        }
        ASSERT_GT(when, 0) << c.title << ": the picture's descriptor is never closed";
        scratch.write("world/map.png", "the previous picture");
        const std::string before = scratch.listing("world");

        faults.push_back({"close", std::to_string(when), "error=EIO"});
        Outcome failed = runTraced(shell, scratch.path(), {}, faults).outcome;
        EXPECT_EQ(failed.exitCode, 1) << c.title;
        EXPECT_EQ(scratch.read("log"), FIVE_LINES + c.log) << c.title;
        EXPECT_EQ(scratch.listing("world"), before) << c.title;
        EXPECT_TRUE(scratch.read("world/map.png") == "the previous picture") << c.title;
    }
}

// Without unnamed files a killed run leaves its temporary name; the next run
// that puts a picture there removes it, and only such names of dead runs.
TEST(RenderFaults, AKilledRunsTemporaryNameIsRemovedByTheNextRun) {
    Scratch scratch;
    auto cells = writePatternWorld(scratch);
    scratch.write("world/map.png", "old");
    const std::string mark = ".map.png.fernwickvale-tmp.";
    // Kept: a live run's (locked), a link, names off the pattern.
    const std::vector<std::string> kept = {mark + "Live00",  mark + "Link00",   mark + "short",
                                           mark + "sevenCh", ".map.png.backup", ".map.fernwickvale-tmp.Other0"};
    for (const std::string& name : kept) {
        if (name != mark + "Link00") scratch.write("world/" + name, "keep");
    }
    scratch.write("elsewhere", "keep");
    ASSERT_EQ(symlink("../elsewhere", scratch.at("world/" + mark + "Link00").c_str()), 0);
    int live = open(scratch.at("world/" + mark + "Live00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    const std::string before = scratch.listing("world");

    const std::string traced = "exec " STRACE_PATH " -f -qq -o /dev/null -e trace=write,access " WITHOUT_UNNAMED_FILES;
    const std::string firstWrite =
        std::to_string(pictureWrites([](const Scratch& world) { writePatternWorld(world); }, false)[0]);
    Outcome killed =
        run({"bash", "-c", traced + " -e inject=write:signal=SIGKILL:when=" + firstWrite + " \"$@\"", "render", RENDER},
            scratch.path(), {UNDER_STRACE});
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(scratch.read("world/map.png"), "old");
    const std::string left = scratch.listing("world");
    ASSERT_EQ(left.size(), before.size() + mark.size() + 7) << left;

    Outcome next = run({"bash", "-c", traced + " \"$@\"", "render", RENDER}, scratch.path(), {UNDER_STRACE});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(scratch.listing("world"), before);
    EXPECT_EQ(difference(decoded(scratch.read("world/map.png")).image, expectedPicture(cells, TEST_COLOURS, 750, 750)),
              "");
    for (const std::string& name : kept) {
        if (name != mark + "Link00") {
            EXPECT_EQ(scratch.read("world/" + name), "keep") << name;
        }
    }

    EXPECT_EQ(scratch.read("elsewhere"), "keep");

    // Once its run has ended, the locked one goes too.
    close(live);
    EXPECT_EQ(run({RENDER}, scratch.path()).exitCode, 0);
    EXPECT_FALSE(scratch.exists("world/" + mark + "Live00"));

    // A run that writes under its temporary name, held at its first write of
    // the picture, keeps it while another run puts its picture in place.
    Child held({"bash", "-c", traced + " -e inject=write:delay_enter=5000000:when=" + firstWrite + " \"$@\"", "render",
                RENDER},
               scratch.path(), {UNDER_STRACE}, scratch.at("held-output"));
    std::string named;
    while (named.empty() && held.running()) {
        std::istringstream now(scratch.listing("world"));
        for (std::string name; std::getline(now, name);)
            if (name.size() == mark.size() + 6 && name.rfind(mark, 0) == 0 &&
                std::find(kept.begin(), kept.end(), name) == kept.end())
                named = name;
        usleep(1000);
    }
    ASSERT_FALSE(named.empty()) << "the held run made no temporary name";
    EXPECT_EQ(run({RENDER}, scratch.path()).exitCode, 0);
    EXPECT_TRUE(scratch.exists("world/" + named));
    ASSERT_TRUE(held.running()) << "the held run ended before the other: the machine is too slow for this test";
    const int status = held.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << scratch.read("held-output");
    EXPECT_EQ(scratch.listing("world"), before.substr(0, before.find(mark + "Live00")) +
                                            before.substr(before.find(mark + "Live00") + mark.size() + 7));
}

// The state letter of a process ("R", "S", "t" for a stop under a tracer),
// "" once it is gone.
std::string processState(pid_t pid) {
    std::istringstream stat(readFile("/proc/" + std::to_string(pid) + "/stat"));
    std::string id, name, state;
    stat >> id >> name >> state;
    return state;
}

// Whether the process holds a descriptor of path.
bool holds(pid_t pid, const std::string& path) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::istringstream names(listingOf(folder));
    for (std::string name; std::getline(names, name);) {
        char target[4096];
        const ssize_t length = readlink((folder + "/" + name).c_str(), target, sizeof target);
        if (length > 0 && std::string(target, static_cast<size_t>(length)) == path) return true;
    }
    return false;
}

// What render looked at is what it writes into: a folder of the path that
// is swapped for a link once render has looked at it (as another user who
// owns the folder could do) takes the picture where it was, and the link's
// target gets nothing. render is stopped by strace at its first look at the
// picture's own name, by which time the folder has been looked at, and goes
// on once the test has made the swap. The stop is told from the tracer's
// other stops by the descriptor of the folder that render then holds.
TEST(RenderFaults, AFolderSwappedForALinkAfterItWasLookedAtLeadsThePictureNowhereElse) {
    std::string reason;
    if (!tracingWorks(reason)) GTEST_SKIP() << reason;
    auto setUp = [](const Scratch& scratch) {
        scratch.makeDirectory("shared/d");
        scratch.makeDirectory("victim");
        return writePatternWorld(scratch);
    };
    Scratch clean;
    setUp(clean);
    TracedRun traced = runTraced({RENDER, "shared/d/out.png"}, clean.path(), {}, {}, true);
    ASSERT_EQ(traced.outcome.exitCode, 0) << traced.outcome.output;
    const std::vector<size_t> looks = findCalls(traced.calls, "newfstatat", "\"out.png\"");
    ASSERT_FALSE(looks.empty()) << "render never looks at the picture's name";

    Scratch scratch;
    const auto cells = setUp(scratch);
    const std::string stop =
        "inject=newfstatat:signal=SIGSTOP:when=" + std::to_string(traced.calls[looks[0]].occurrence);
    Child tracer(
        {STRACE_PATH, "-qq", "-o", "/dev/null", "-e", "trace=newfstatat", "-e", stop, RENDER, "shared/d/out.png"},
        scratch.path(), {UNDER_STRACE}, scratch.at("render-output"));
    pid_t render = 0;
    while (tracer.running() && (render == 0 || processState(render) != "t" || !holds(render, scratch.at("shared/d")))) {
        std::istringstream children(
            readFile("/proc/" + std::to_string(tracer.pid()) + "/task/" + std::to_string(tracer.pid()) + "/children"));
        children >> render;
        usleep(1000);
    }
    ASSERT_TRUE(tracer.running()) << "render did not stop where it was to stop\n" << scratch.read("render-output");
    ASSERT_EQ(rename(scratch.at("shared/d").c_str(), scratch.at("shared/looked-at").c_str()), 0);
    ASSERT_EQ(symlink("../victim", scratch.at("shared/d").c_str()), 0);
    // The stop may not have reached its group stop yet, which a SIGCONT sent
    // before it would not end: it is sent until render runs again.
    while (tracer.running() && processState(render) == "t") {
        kill(render, SIGCONT);
        usleep(1000);
    }
    const int status = tracer.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << scratch.read("render-output");
    EXPECT_EQ(scratch.listing("victim"), "");
    EXPECT_EQ(difference(decoded(scratch.read("shared/looked-at/out.png")).image,
                         expectedPicture(cells, TEST_COLOURS, 750, 750)),
              "");
}

// Odd files are refused with one warning and read as missing, never waited
// on; the picture of a map refused so is the window's black.
TEST(RenderFaults, FifosDevicesAndSocketsAreRefusedWithoutWaiting) {
    struct Case {
        const char* path;
        OddFile odd;
        bool black;  // the world shows nothing of the test mod
    };
    std::vector<Case> cases;
    for (const auto& [path, black] : {std::pair{"world/map", true}, std::pair{"mods/t", true},
                                      std::pair{"game/mods", true}, std::pair{"world/seed", false}})
        for (const OddFile& odd : oddFiles()) cases.push_back({path, odd, black});
    for (const Case& c : cases) {
        Scratch scratch;
        auto cells = writePatternWorld(scratch);
        const std::string path = scratch.at(c.path);
        unlink(path.c_str());
        ASSERT_EQ(makeOddFile(path, c.odd), "");
        const std::string title = std::string(c.path) + " " + c.odd.kind;
        Outcome outcome = run({RENDER}, scratch.path());
        EXPECT_EQ(outcome.exitCode, 0) << title;
        const std::string refusal =
            warning("Could not read \"" + std::string(c.path) + "\": it is " + c.odd.kind + ", not a regular file");
        std::string expected = FIVE_LINES;
        const std::string after = std::string(c.path) == "world/map" || std::string(c.path) == "world/seed"
                                      ? line("Loading Map")
                                      : line("Loading Mods");
        expected.insert(expected.find(after) + after.size(), refusal);
        EXPECT_EQ(outcome.output, expected) << title;
        PngFile png = decoded(scratch.read("world/map.png"));
        // Without the mod every id is unknown, which is black too.
        EXPECT_EQ(difference(png.image, c.black ? BLACK : expectedPicture(cells, TEST_COLOURS, 750, 750)), "") << title;
        EXPECT_TRUE(png.texts.empty()) << title;
    }
}

// A map that is there but cannot be read is no empty world: render says so,
// exits 1 and draws nothing, where a missing map is drawn black.
TEST(RenderFaults, AMapThatCannotBeReadIsAFailureNotABlackPicture) {
    std::string reason;
    if (!tracingWorks(reason)) GTEST_SKIP() << reason;
    Scratch scratch;
    writePatternWorld(scratch);
    scratch.write("world/map.png", "the previous picture");
    // The map as render opens it, from the game folder.
    Outcome outcome = run(
        {STRACE_PATH, "-f", "-qq", "-o", "/dev/null", "-P", "world/map", "-e", "inject=openat:error=EACCES", RENDER},
        scratch.path(), {UNDER_STRACE});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output, STARTED + line("Loading Map") + error("Could not read \"world/map\": Permission denied"));
    EXPECT_EQ(scratch.read("world/map.png"), "the previous picture");
    EXPECT_EQ(scratch.listing("world"), "map\nmap.png\n");

    unlink(scratch.at("world/map").c_str());
    EXPECT_EQ(run({RENDER}, scratch.path()).exitCode, 0);
    EXPECT_EQ(difference(decoded(scratch.read("world/map.png")).image, BLACK), "");
}

// The README's picture is a real capture of the window (tools/screenshot);
// it must be the very picture that render makes of the world of its seed.
TEST(Render, TheScreenshotOfTheDocsIsThePictureOfItsWorld) {
    PngFile shot = decoded(readFile(std::string(SOURCE_DIR) + "/docs/screenshot.png"));
    ASSERT_EQ(shot.texts.count("Seed"), 1u)
        << "docs/screenshot.png carries no seed: make it with tools/screenshot --docs";
    const time_t seed = static_cast<time_t>(std::stoll(shot.texts["Seed"]));
    char clock[32];
    strftime(clock, sizeof clock, "%Y-%m-%d %H:%M:%S", gmtime(&seed));
    Scratch scratch;
    scratch.installBundle();
    ASSERT_EQ(run({SERVER_PATH}, scratch.path(), frozenClock(clock)).exitCode, 0);
    ASSERT_EQ(scratch.read("world/seed"), shot.texts["Seed"]);
    ASSERT_EQ(run({RENDER}, scratch.path(), {SANITIZER_OPTIONS}).exitCode, 0);
    EXPECT_EQ(difference(shot.image, decoded(scratch.read("world/map.png")).image), "")
        << "docs/screenshot.png is not render's picture of its world with the bundled mod: make it again with "
           "tools/screenshot --docs (or both pictures of the docs with tools/screenshot --all-docs)";
}

// The picture is on the disk before it takes its name, under the folder's
// lock, and the folder is synced after it: a power loss leaves the old
// picture or the new one.
TEST(RenderFaults, ThePictureIsDurableBeforeItsNameAndItsFolderAfter) {
    std::string reason;
    if (!tracingWorks(reason)) GTEST_SKIP() << reason;
    for (bool unnamed : {true, false}) {
        Scratch scratch;
        writePatternWorld(scratch);
        scratch.write("world/map.png", "old");
        std::vector<Fault> faults;
        if (!unnamed) faults.push_back(NO_UNNAMED_FILES);
        TracedRun traced = runTraced({RENDER}, scratch.path(), {}, faults, true);
        EXPECT_EQ(traced.outcome.exitCode, 0) << traced.outcome.output;
        const CommitSteps steps = commitSteps(traced.calls, 0, "/world", {"map.png"});
        EXPECT_EQ(steps.placed, std::set<std::string>{"map.png"}) << (unnamed ? "unnamed" : "named");
        EXPECT_EQ(steps.faults, std::vector<std::string>{}) << (unnamed ? "unnamed" : "named");
    }
}

// render reads world/map and world/seed under the lock that a server holds
// while it puts a new pair in place. The test holds that lock with the new
// map already in place beside the old seed, as a server does between its
// two renames; render must wait and draw the new pair, seed and all.
TEST(Render, TheSeedChunkNamesTheWorldDrawnWhileAServerReplacesThePair) {
    Scratch scratch;
    writePatternWorld(scratch);
    scratch.write("world/seed", "1111");
    int folder = open(scratch.at("world").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    std::string red;
    for (int x = 0; x < 50; ++x) red += repeated("1 ", 50) + "\n";
    scratch.write("world/map", red);
    Child render({RENDER}, scratch.path(), {}, scratch.at("render-output"));
    while (render.running() && lockWaiters(scratch.at("world")) == 0) usleep(1000);
    scratch.write("world/seed", "2222");
    close(folder);
    const int status = render.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << scratch.read("render-output");
    PngFile png = decoded(scratch.read("world/map.png"));
    EXPECT_EQ(png.texts, (std::map<std::string, std::string>{{"Seed", "2222"}}));
    const std::vector<std::vector<int>> allRed(50, std::vector<int>(50, 1));
    EXPECT_EQ(difference(png.image, expectedPicture(allRed, TEST_COLOURS, 750, 750)), "");
}
