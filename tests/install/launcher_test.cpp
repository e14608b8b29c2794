// The game as installed: `cmake --install` into a scratch prefix, played
// through its launcher with a scratch home on a private X server. Every run
// goes through dash, with POSIX's utilities and options only (posix_utility
// stands first in PATH), as a plain POSIX shell would run it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dead_display.h"
#include "display.h"
#include "lines.h"
#include "picture.h"
#include "png_file.h"
#include "process.h"
#include "scratch.h"
#include "system_calls.h"

namespace {

// The launcher's own lines of an output, without the programs' log and report.
std::string launcherLines(const std::string& output) {
    std::string lines;
    for (const std::string& line : linesOf(output))
        if (line.compare(0, 14, "fernwickvale: ") == 0) lines += line + "\n";
    return lines;
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// The calls of putfile that may change what another process finds in a
// folder (an openat that makes a file, and the others): a run killed as one
// of them starts stands for a run killed at any moment.
const char* const STEPS = "openat,mkdirat,write,fchmod,fchown,linkat,renameat,renameat2,unlinkat";

bool changesAFolder(const SystemCall& call) {
    return call.name != "openat" || call.line.find("O_CREAT") != std::string::npos ||
           call.line.find("O_TMPFILE") != std::string::npos;
}

// One step of the launcher's writes: a call of its nth run of putfile, or
// the start of that run (call "").
struct Step {
    int run = 0;
    std::string call;
    int occurrence = 0;
};

// The installed putfile replaced by a script that runs the real one under
// strace, as each test asks through the launcher's environment: its calls
// recorded, failed, stopped once the folder that a first run makes aside has
// a folder in it (held), or the run and the launcher killed at one step,
// before the step has any effect.
class TracedPutfile {
public:
    TracedPutfile(const Scratch& scratch, const std::string& prefix) : folder(scratch.at("putfile-runs")) {
        scratch.makeDirectory("putfile-runs");
        const std::string program = prefix + "/lib/games/fernwickvale/putfile";
        if (rename(program.c_str(), (program + ".real").c_str()) != 0) return;
        FILE* script = fopen(program.c_str(), "w");
        if (script == nullptr) return;
        const std::string strace = std::string("'") + STRACE_PATH + "' -qq";
        fputs(("#!/bin/sh\n"
               "dir='" +
               folder +
               "'\n"
               "n=$(($(cat \"$dir/runs\" 2>/dev/null || echo 0) + 1))\n"
               "echo \"$n\" > \"$dir/runs\"\n"
               "real=$0.real\n"
               "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
               "case ${PUTFILE_TEST:-} in\n"
               "  trace) exec " +
               strace + " -o \"$dir/trace.$n\" -e trace=" + STEPS +
               " \"$real\" \"$@\" ;;\n"
               "  'fail '*) fault=${PUTFILE_TEST#fail }\n"
               "    exec " +
               strace +
               " -o /dev/null -e trace=\"${fault%%:*}\" -e inject=\"$fault\" \"$real\" \"$@\" ;;\n"
               "  hold) echo \"$$\" > \"$dir/held.$$\"\n"
               "    exec " +
               strace +
               " -o /dev/null -e trace=mkdirat -e inject=mkdirat:signal=STOP:when=2 \"$real\" \"$@\" ;;\n"
               "  \"kill $n\") kill -s KILL \"$PPID\"; exit 1 ;;\n"
               "  \"kill $n \"*) call=${PUTFILE_TEST#\"kill $n \"}\n"
               "    " +
               strace +
               " -o /dev/null -e trace=\"${call%%:*}\" -e inject=\"$call:signal=KILL\" \"$real\" \"$@\"\n"
               "    kill -s KILL \"$PPID\"; exit 1 ;;\n"
               "esac\n"
               "exec \"$real\" \"$@\"\n")
                  .c_str(),
              script);
        ready = fclose(script) == 0 && chmod(program.c_str(), 0755) == 0;
    }

    bool installed() const { return ready; }

    // The environment entry of a run in which putfile's runs are counted
    // from one again and do as `test` says: "trace", "fail CALL:ACTION",
    // "hold", or what killing(step) gives.
    std::string test(const std::string& what) const {
        unlink((folder + "/runs").c_str());
        return "PUTFILE_TEST=" + what;
    }
    static std::string killing(const Step& step) {
        const std::string run = "kill " + std::to_string(step.run);
        return step.call.empty() ? run : run + " " + step.call + ":when=" + std::to_string(step.occurrence);
    }

    // The steps of the runs of the last run traced, in order.
    std::vector<Step> steps() const {
        std::vector<Step> found;
        for (int run = 1; access((folder + "/trace." + std::to_string(run)).c_str(), F_OK) == 0; ++run) {
            found.push_back({run, "", 0});
            for (const SystemCall& call : parseTrace(readFile(folder + "/trace." + std::to_string(run))))
                if (changesAFolder(call)) found.push_back({run, call.name, call.occurrence});
        }
        return found;
    }

    // Lets a run held go on, tracer being the process id that waitForHeld
    // gave: its putfile is sent SIGCONT until it has ended, since a run that
    // is only passing through a traced call looks stopped too.
    static bool release(pid_t tracer) {
        const std::string id = std::to_string(tracer);
        pid_t held = 0;
        for (int attempt = 0; held <= 0 && attempt < 1000; ++attempt) {
            if (attempt > 0) usleep(10000);
            held = std::atoi(readFile("/proc/" + id + "/task/" + id + "/children").c_str());
        }
        for (int attempt = 0; held > 0 && attempt < 2000; ++attempt) {
            const std::string status = readFile("/proc/" + std::to_string(held) + "/stat");
            const size_t state = status.rfind(") ");
            if (state == std::string::npos || status[state + 2] == 'Z') return true;
            kill(held, SIGCONT);
            usleep(5000);
        }
        return false;
    }

    // The process ids of the tracers of the runs held, once `runs` are held.
    std::vector<pid_t> waitForHeld(size_t runs) const {
        std::vector<pid_t> held;
        for (int attempt = 0; attempt < 1000 && held.size() < runs; ++attempt) {
            if (attempt > 0) usleep(10000);
            held.clear();
            for (const std::string& name : linesOf(listingOf(folder)))
                if (name.compare(0, 5, "held.") == 0) held.push_back(std::atoi(name.c_str() + 5));
        }
        return held;
    }

private:
    std::string folder;
    bool ready = false;
};

// Each regular file under path with its checksum and size.
std::string filesOf(const std::string& path) {
    return run({"sh", "-c", "cd \"$0\" && find . -type f -exec cksum {} + | LC_ALL=C sort -k 3", path}, "/").output;
}

// Every name under path, each regular file with its checksum, so that two
// folders that hold the same compare equal.
std::string treeOf(const std::string& path) {
    return run({"sh", "-c", "cd \"$0\" && find . ! -type f | LC_ALL=C sort", path}, "/").output + filesOf(path);
}

class Installed : public testing::Test {
protected:
    void SetUp() override {
        Outcome installed = run({"cmake", "--install", BUILD_DIR, "--prefix", scratch.at("prefix")}, scratch.path());
        ASSERT_EQ(installed.exitCode, 0) << installed.output;
        launcher = scratch.at("prefix/games/fernwickvale");
        scratch.makeDirectory("posix");
        Outcome linked = run({std::string(SOURCE_DIR) + "/tests/install/posix_utility", "--link", scratch.at("posix")},
                             scratch.path());
        ASSERT_EQ(linked.exitCode, 0) << linked.output;
        posixPath = "PATH=" + scratch.at("posix") + ":" + getenv("PATH");
        // A name that echo under dash would cut short shows any message of
        // the launcher that prints a path some other way than as a string.
        home = scratch.at("ho\\cme");
        scratch.makeDirectory("ho\\cme");
        data = home + "/.local/share/fernwickvale";
    }

    // The launcher run by dash, whatever /bin/sh is here.
    std::vector<std::string> launch(const std::vector<std::string>& arguments = {}) const {
        std::vector<std::string> argv = {"dash", launcher};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }

    // The environment of a player: a home of their own, no data folder set;
    // entries in `changed` take the place of those before them.
    std::vector<std::string> player(const std::string& display, const std::vector<std::string>& changed = {}) const {
        std::vector<std::string> environment = {"HOME=" + home, "XDG_DATA_HOME=", "DISPLAY=" + display, posixPath,
                                                SANITIZER_OPTIONS};
        environment.insert(environment.end(), changed.begin(), changed.end());
        return environment;
    }

    std::unique_ptr<Child> startGame(const VirtualDisplay& display, const std::vector<std::string>& arguments) {
        return std::make_unique<Child>(withErrors(launch(arguments)), scratch.path(), player(display.name()),
                                       scratch.at("game-output"));
    }

    // Starts the launcher, waits for its window and checks that it shows the
    // world of the data folder in the colours of its mod.
    void expectTheWorldShown(const VirtualDisplay& display, const std::vector<std::string>& arguments = {}) {
        std::unique_ptr<Child> game = startGame(display, arguments);
        std::string window = display.findWindow("Fernwickvale");
        ASSERT_FALSE(window.empty()) << readFile(scratch.at("game-output"));
        display.moveWindow(window, 0, 0);
        Image expected = expectedPicture(mapIds(readFile(data + "/world/map")),
                                         modColours(readFile(data + "/mods/fernwickvale")), 750, 750);
        EXPECT_EQ(difference(waitForPicture(display, window, expected), expected), "");
        EXPECT_TRUE(game->running());
    }

    Scratch scratch;
    std::string launcher, posixPath, home, data;
};

}  // namespace

TEST_F(Installed, PlaysInThePlayersFolderAndKeepsWhatThePlayerChanged) {
    VirtualDisplay display(scratch.path());
    ASSERT_FALSE(display.name().empty());
    ASSERT_NO_FATAL_FAILURE(expectTheWorldShown(display));
    EXPECT_NE(readFile(scratch.at("game-output"))
                  .find("fernwickvale: made your game folder " + data + " (add your mods to mods/"),
              std::string::npos)
        << readFile(scratch.at("game-output"));
    EXPECT_EQ(listingOf(data), ".package-files\ngame\nmods\nworld\n");
    EXPECT_EQ(listingOf(data + "/world"), "map\nseed\n");
    EXPECT_EQ(readFile(data + "/mods/fernwickvale"), readFile(std::string(BUNDLE_DIR) + "/mods/fernwickvale"));

    // The player's own colours and mod list stay theirs on the next runs.
    const std::string edited = "air #FF00FF\ngrass #00FF00\ndirt #8B5A2B\nstone #7F7F7F\nbedrock #2A2A2E\n";
    {
        FILE* mod = fopen((data + "/mods/fernwickvale").c_str(), "w");
        ASSERT_NE(mod, nullptr);
        fputs(edited.c_str(), mod);
        fclose(mod);
    }
    ASSERT_NO_FATAL_FAILURE(expectTheWorldShown(display));
    EXPECT_EQ(readFile(data + "/mods/fernwickvale"), edited);
    EXPECT_EQ(readFile(scratch.at("game-output")).find("made your game folder"), std::string::npos);

    // --show shows the world made last and makes none.
    const std::string shown = readFile(data + "/world/map"), seed = readFile(data + "/world/seed");
    ASSERT_NO_FATAL_FAILURE(expectTheWorldShown(display, {"--show"}));
    EXPECT_EQ(readFile(data + "/world/map"), shown);
    EXPECT_EQ(readFile(data + "/world/seed"), seed);

    // A world/ that the player deleted is made again, with a new world in it.
    ASSERT_EQ(run({"rm", "-rf", data + "/world"}, "/").exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(expectTheWorldShown(display));
    EXPECT_EQ(listingOf(data + "/world"), "map\nseed\n");

    // --check reads the player's folder.
    Outcome checked = run(launch({"--check"}), scratch.path(), player(display.name()));
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    EXPECT_NE(checked.output.find("fernwickvale:air      #FF00FF  " + data + "/mods/fernwickvale:1"), std::string::npos)
        << checked.output;
    FILE* list = fopen((data + "/game/mods").c_str(), "w");
    ASSERT_NE(list, nullptr);
    fputs("fernwickvale\r\n", list);
    fclose(list);
    checked = run(launch({"--check"}), scratch.path(), player(display.name()));
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.output.find("game/mods:1:13: error: "), std::string::npos) << checked.output;

    // Playing shows the same findings before the (black) world.
    const size_t at = checked.output.find("game/mods:1");
    ASSERT_NE(at, std::string::npos) << checked.output;
    const std::string finding = checked.output.substr(at, checked.output.find('\n', at) - at);
    std::unique_ptr<Child> game = startGame(display, {});
    ASSERT_FALSE(display.findWindow("Fernwickvale").empty()) << readFile(scratch.at("game-output"));
    const std::string played = readFile(scratch.at("game-output"));
    EXPECT_NE(played.find(finding), std::string::npos) << finding << "\n" << played;
    // The findings alone: the table is for --check.
    EXPECT_EQ(played.find("Nodes the programs will register"), std::string::npos) << played;
    // Advice that runs as given: the launcher's full path where PATH does not find it (root's leaves out /usr/games).
    EXPECT_NE(played.find("fernwickvale: the mods in " + data + " have problems (above); '" + launcher +
                          " --check' explains them\n"),
              std::string::npos)
        << played;
}

TEST_F(Installed, FailuresAreExplainedAndEndWithANonZeroStatus) {
    DeadDisplay dead;
    ASSERT_FALSE(dead.name().empty());
    // Without a display nothing is made, and the player is offered what works
    // without one: commands that run as given, by name where PATH finds the
    // launcher and by its full path where it does not (as root's PATH leaves
    // out /usr/games).
    const std::string games = scratch.at("prefix/games");
    struct Hint {
        std::string path, name;
    };
    for (const Hint& hint : {Hint{posixPath, launcher}, Hint{posixPath + ":" + games, "fernwickvale"}}) {
        Outcome headless = run(withErrors({"env", "-u", "DISPLAY", "dash", launcher}), scratch.path(),
                               player(dead.name(), {hint.path}));
        EXPECT_EQ(headless.exitCode, 1);
        EXPECT_NE(headless.output.find("no display to show the window on"), std::string::npos) << headless.output;
        const std::string picture = "needs no display:\n  " + hint.name + " --picture\n",
                          virtualDisplay = "use a virtual display:\n  xvfb-run -a " + hint.name + "\n";
        EXPECT_NE(headless.output.find(picture), std::string::npos) << headless.output;
        EXPECT_NE(headless.output.find(virtualDisplay), std::string::npos) << headless.output;
        EXPECT_LT(headless.output.find(picture), headless.output.find(virtualDisplay)) << headless.output;
        EXPECT_NE(access(data.c_str(), F_OK), 0) << "the folder was made without a display";
        Outcome followed = run(withErrors({"env", "-u", "DISPLAY", "sh", "-c", hint.name + " --picture"}),
                               scratch.path(), player(dead.name(), {hint.path}));
        EXPECT_EQ(followed.exitCode, 0) << followed.output;
        EXPECT_EQ(access((data + "/world/map.png").c_str(), F_OK), 0) << followed.output;
        ASSERT_EQ(run({"rm", "-rf", home + "/.local"}, "/").exitCode, 0);
    }

    scratch.write("a\\cfile", "");
    const std::vector<std::string> onAFile = player(dead.name(), {"XDG_DATA_HOME=" + scratch.at("a\\cfile")});
    struct Case {
        const char* title;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
        std::string words;
    } cases[] = {
        {"a folder that cannot be created",
         {},
         onAFile,
         1,
         "fernwickvale: cannot create your game folder " + scratch.at("a\\cfile") + "/fernwickvale: "},
        {"no world yet",
         {"--show"},
         player(dead.name()),
         1,
         "fernwickvale: there is no world yet in " + data + "/world: run " + launcher + " to make one"},
        {"an unknown option", {"--seed"}, player(dead.name()), 2, "fernwickvale: unknown option --seed\nUsage: "},
        {"--check with more", {"--check", "mods"}, player(dead.name()), 2, "Usage: fernwickvale [--show"},
        {"--new with more", {"--new", "again"}, player(dead.name()), 2, "Usage: fernwickvale [--show"},
        {"--picture with an empty name",
         {"--picture", ""},
         player(dead.name()),
         2,
         "fernwickvale: --picture needs a file name, not an empty one\nUsage: "},
    };
    // An empty name must not stand for the world/map.png of the folder it was started in.
    scratch.makeDirectory("world");
    for (const Case& c : cases) {
        Outcome outcome = run(withErrors(launch(c.arguments)), scratch.path(), c.environment);
        EXPECT_EQ(outcome.exitCode, c.status) << c.title << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.words), std::string::npos) << c.title << "\n" << outcome.output;
    }
    EXPECT_EQ(scratch.listing("world"), "");
    // A world that cannot be written: the server's ERROR line, then the launcher's word.
    ASSERT_EQ(listingOf(data + "/world"), "");
    scratch.makeDirectory("ho\\cme/.local/share/fernwickvale/world/map");
    Outcome outcome = run(withErrors(launch()), scratch.path(), player(dead.name()));
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("Could not write \"world/map\": Is a directory"), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("fernwickvale: the world could not be made in " + data + "/world (the ERROR"),
              std::string::npos)
        << outcome.output;
}

// A game folder whose world/ the player deleted: the launcher makes it again,
// and a new world in it wherever it makes one; --show says there is none
// yet; something else at its name is named and left alone.
TEST_F(Installed, ADeletedWorldFolderIsMadeAgainOrNamed) {
    DeadDisplay dead;
    ASSERT_FALSE(dead.name().empty());
    ASSERT_EQ(run(launch({"--new"}), scratch.path(), player(dead.name())).exitCode, 0);
    struct Case {
        const char* title;
        std::vector<std::string> arguments;
        const char* instead;  // what stands at world/'s name: "" for nothing
        int status;
        std::string words;
    } cases[] = {
        {"--new", {"--new"}, "", 0, "fernwickvale: made a new world in " + data + "/world\n"},
        {"--show",
         {"--show"},
         "",
         1,
         "fernwickvale: there is no world yet in " + data + "/world: run " + launcher + " to make one"},
        {"--check", {"--check"}, "", 0, "fernwickvale:air "},
        {"a file at world/'s name",
         {"--new"},
         "mine",
         1,
         "fernwickvale: " + data + "/world is not a folder: move it away and a new one is made\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run({"rm", "-rf", data + "/world"}, "/").exitCode, 0);
        if (*c.instead) scratch.write("ho\\cme/.local/share/fernwickvale/world", c.instead);
        Outcome outcome = run(withErrors(launch(c.arguments)), scratch.path(), player(dead.name()));
        EXPECT_EQ(outcome.exitCode, c.status) << c.title << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.words), std::string::npos) << c.title << "\n" << outcome.output;
        if (*c.instead) {
            EXPECT_EQ(readFile(data + "/world"), c.instead) << c.title;
        } else {
            struct stat made {};
            EXPECT_TRUE(stat((data + "/world").c_str(), &made) == 0 && S_ISDIR(made.st_mode)) << c.title;
            const std::string expected = c.status == 0 && c.arguments[0] == "--new" ? "map\nseed\n" : "";
            EXPECT_EQ(listingOf(data + "/world"), expected) << c.title << "\n" << outcome.output;
        }
    }
}

// Only an absolute folder is a place for the game folder; without one the
// launcher says which variables failed and makes nothing, not even under the
// current directory.
TEST_F(Installed, FindsTheGameFolderOnlyThroughAbsolutePaths) {
    DeadDisplay dead;
    ASSERT_FALSE(dead.name().empty());
    const std::string base = "DISPLAY=" + dead.name();
    struct Case {
        const char* title;
        std::vector<std::string> unset;
        std::vector<std::string> environment;
        std::string folder;  // "" when there is no place
        std::string words;
    } cases[] = {
        {"neither set", {"HOME", "XDG_DATA_HOME"}, {}, "", "HOME is not set and XDG_DATA_HOME is not set"},
        {"HOME unset, XDG_DATA_HOME relative",
         {"HOME"},
         {"XDG_DATA_HOME=data"},
         "",
         "HOME is not set and XDG_DATA_HOME is not an absolute path (data)"},
        {"HOME empty", {"XDG_DATA_HOME"}, {"HOME="}, "", "HOME is empty and XDG_DATA_HOME is not set"},
        {"HOME relative",
         {},
         {"HOME=me", "XDG_DATA_HOME="},
         "",
         "HOME is not an absolute path (me) and XDG_DATA_HOME is empty"},
        {"XDG_DATA_HOME relative, HOME absolute", {}, {"HOME=" + home, "XDG_DATA_HOME=data"}, data, ""},
        {"XDG_DATA_HOME absolute",
         {"HOME"},
         {"XDG_DATA_HOME=" + scratch.at("xdg")},
         scratch.at("xdg/fernwickvale"),
         ""},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"--check", "--show"}) {
            scratch.makeDirectory("cwd");
            std::vector<std::string> argv = {"env"};
            for (const std::string& name : c.unset) argv.insert(argv.end(), {"-u", name});
            for (const std::string& part : launch({mode})) argv.push_back(part);
            std::vector<std::string> environment = c.environment;
            environment.insert(environment.end(), {base, posixPath, SANITIZER_OPTIONS});
            Outcome outcome = run(withErrors(argv), scratch.at("cwd"), environment);
            const std::string title = std::string(c.title) + ", " + mode + "\n" + outcome.output;
            if (c.folder.empty()) {
                EXPECT_EQ(outcome.exitCode, 1) << title;
                EXPECT_NE(outcome.output.find("fernwickvale: no place for your game folder: " + c.words),
                          std::string::npos)
                    << title;
            } else {
                EXPECT_EQ(access((c.folder + "/game/mods").c_str(), F_OK), 0) << title;
            }
            EXPECT_EQ(scratch.listing("cwd"), "") << title;
            EXPECT_EQ(run({"rm", "-rf", scratch.at("cwd"), home + "/.local", scratch.at("xdg")}, "/").exitCode, 0);
        }
    }
    // The help still shows, and says why there is no folder.
    Outcome help = run(withErrors({"env", "-u", "HOME", "dash", launcher, "--help"}), scratch.path(),
                       {"XDG_DATA_HOME=", posixPath});
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("Your game folder is not known: HOME is not set and XDG_DATA_HOME is empty:"),
              std::string::npos)
        << help.output;
}

// Runs started together all find no folder; each builds its own and one puts
// it in place. Each later run starts while the earlier ones hold their folders
// made aside, which it must leave alone.
TEST_F(Installed, FirstRunsAtOnceAllSucceed) {
    std::string reason;
    if (!tracingWorks(reason)) GTEST_SKIP() << reason;
    TracedPutfile putfile(scratch, scratch.at("prefix"));
    ASSERT_TRUE(putfile.installed());
    const std::vector<std::string> environment = player("", {putfile.test("hold")});
    const size_t runs = 4;
    std::vector<std::unique_ptr<Child>> children;
    for (size_t i = 0; i < runs; ++i) {
        children.push_back(std::make_unique<Child>(withErrors(launch({"--check"})), scratch.path(), environment,
                                                   scratch.at("run-" + std::to_string(i))));
        ASSERT_EQ(putfile.waitForHeld(i + 1).size(), i + 1) << readFile(scratch.at("run-" + std::to_string(i)));
        for (int attempt = 0; attempt < 1000 && count(listingOf(home + "/.local/share"), "\n") < i + 1; ++attempt)
            usleep(10000);
        ASSERT_EQ(count(listingOf(home + "/.local/share"), "\n"), i + 1) << listingOf(home + "/.local/share");
    }
    for (pid_t held : putfile.waitForHeld(runs)) EXPECT_TRUE(TracedPutfile::release(held));
    std::string outputs;
    for (size_t i = 0; i < runs; ++i) {
        int status = children[i]->wait();
        const std::string output = readFile(scratch.at("run-" + std::to_string(i)));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("fernwickvale:air"), std::string::npos) << output;
        outputs += output;
    }
    EXPECT_EQ(count(outputs, "made your game folder"), 1u) << outputs;
    EXPECT_EQ(listingOf(home + "/.local/share"), "fernwickvale\n");
    EXPECT_EQ(listingOf(data), ".package-files\ngame\nmods\nworld\n");
    EXPECT_EQ(readFile(data + "/mods/fernwickvale"), readFile(std::string(BUNDLE_DIR) + "/mods/fernwickvale"));
}

// The launcher of an older version made its first run's folder under a name
// of the host and its process id: a later run on the same host removes those
// of dead runs, and leaves another host's (whose runs it cannot see) and
// anything else beside the game folder. No process has an id this large.
TEST_F(Installed, AnOlderLaunchersDeadFirstRunsAreRemoved) {
    std::string host = run({"uname", "-n"}, "/").output;
    host.pop_back();
    const std::string dead = ".fernwickvale-first-run." + host + ".99999999",
                      elsewhere = ".fernwickvale-first-run.elsewhere.99999999", unrelated = ".unrelated.99999999";
    for (const std::string& name : {dead + "/fernwickvale/game", elsewhere, unrelated})
        scratch.makeDirectory("ho\\cme/.local/share/" + name);
    Outcome later = run(withErrors(launch({"--check"})), scratch.path(), player(""));
    EXPECT_EQ(later.exitCode, 0) << later.output;
    EXPECT_EQ(listingOf(home + "/.local/share"), elsewhere + "\n" + unrelated + "\nfernwickvale\n");
}

// The launcher finds its programs from where it lies, however it was started.
TEST_F(Installed, FindsItsProgramsThroughLinksAndByItsFirstLine) {
    scratch.makeDirectory("bin");
    ASSERT_EQ(symlink(launcher.c_str(), scratch.at("bin/absolute").c_str()), 0);
    ASSERT_EQ(symlink("../prefix/games/fernwickvale", scratch.at("bin/relative").c_str()), 0);
    ASSERT_EQ(symlink("relative", scratch.at("bin/chained").c_str()), 0);
    struct Case {
        std::vector<std::string> argv;
        std::string cwd;
    } cases[] = {
        {{"dash", scratch.at("bin/absolute"), "--check"}, scratch.path()},
        {{"dash", "bin/relative", "--check"}, scratch.path()},
        {{"dash", "chained", "--check"}, scratch.at("bin")},
        {{"dash", "fernwickvale", "--check"}, scratch.at("prefix/games")},
        {{launcher, "--check"}, scratch.path()},
    };
    for (const Case& c : cases) {
        Outcome outcome = run(withErrors(c.argv), c.cwd, player(""));
        EXPECT_EQ(outcome.exitCode, 0) << c.argv[1] << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find("fernwickvale:air"), std::string::npos) << c.argv[1] << "\n" << outcome.output;
    }
}

// --picture and --new need no display. --picture saves the world made last
// as the window shows it, and makes one first where there is none.
TEST_F(Installed, PictureAndNewWorkWithoutADisplay) {
    auto headless = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"env", "-u", "DISPLAY"};
        for (const std::string& part : launch(arguments)) argv.push_back(part);
        return run(withErrors(argv), scratch.path(), player(""));
    };
    auto world = [&] {
        return expectedPicture(mapIds(readFile(data + "/world/map")), modColours(readFile(data + "/mods/fernwickvale")),
                               750, 750);
    };
    auto expectPicture = [&](const std::string& bytes, const std::string& what) {
        PngFile png;
        std::string why;
        ASSERT_TRUE(decodePng(bytes, png, why)) << what << ": " << why;
        EXPECT_EQ(difference(png.image, world()), "") << what;
    };
    const std::string madeOne = "fernwickvale: there was no world yet in " + data + "/world, so made one\n";

    // The first run, into a new game folder; then with world/ deleted.
    for (const char* when : {"a first run", "world/ deleted"}) {
        Outcome made = headless({"--picture", "shot.png"});
        EXPECT_EQ(made.exitCode, 0) << when << "\n" << made.output;
        const size_t said = made.output.find(madeOne);
        EXPECT_LT(made.output.find("[SERVER]: Saving Map"), said) << when << "\n" << made.output;
        EXPECT_LT(said, made.output.find("[RENDER]: Saving Picture")) << when << "\n" << made.output;
        EXPECT_NE(made.output.find("saved the picture of your world as " + scratch.at("shot.png") + "\n"),
                  std::string::npos)
            << when << "\n"
            << made.output;
        expectPicture(readFile(scratch.at("shot.png")), when);
        ASSERT_EQ(run({"rm", "-rf", data + "/world", scratch.at("shot.png")}, "/").exitCode, 0);
    }
    // "-": the picture alone on standard output, the log of the world made first on standard error.
    Outcome piped = run({"env", "-u", "DISPLAY", launcher, "--picture", "-"}, scratch.path(), player(":0"));
    EXPECT_EQ(piped.exitCode, 0);
    expectPicture(piped.output, "-");

    Outcome fresh = headless({"--new"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.output;
    EXPECT_NE(fresh.output.find("[SERVER]: Saving Map"), std::string::npos) << fresh.output;
    EXPECT_NE(fresh.output.find("fernwickvale: made a new world in " + data + "/world\n"), std::string::npos)
        << fresh.output;
    ASSERT_EQ(unlink((data + "/world/seed").c_str()), 0);
    EXPECT_EQ(headless({"--new"}).exitCode, 0);
    EXPECT_EQ(access((data + "/world/seed").c_str(), F_OK), 0) << "--new made no world";

    // A world there: the picture of it, where it was asked for.
    struct Case {
        std::vector<std::string> arguments;
        std::string path;  // where the picture is to be
    } cases[] = {
        {{"--picture", "shot.png"}, scratch.at("shot.png")},
        {{"--picture"}, data + "/world/map.png"},
    };
    for (const Case& c : cases) {
        const std::string before = readFile(data + "/world/map");
        Outcome saved = headless(c.arguments);
        EXPECT_EQ(saved.exitCode, 0) << saved.output;
        EXPECT_EQ(saved.output.find("[SERVER]"), std::string::npos) << saved.output;
        EXPECT_EQ(readFile(data + "/world/map"), before);
        EXPECT_NE(saved.output.find("saved the picture of your world as " + c.path + "\n"), std::string::npos)
            << saved.output;
        expectPicture(readFile(c.path), c.path);
    }
    EXPECT_EQ(headless({"--picture", "a.png", "b.png"}).exitCode, 2);

    // A picture that cannot be saved: the ERROR line of the program that
    // failed, the launcher's word, status 1, and no word of success.
    struct Failure {
        const char* title;
        std::vector<std::string> arguments;
        const char* before;  // run in the game folder first
        std::string error, words;
    } failures[] = {
        {"a file in a missing folder",
         {"--picture", "missing/shot.png"},
         "true",
         "ERROR[RENDER]: ",
         "fernwickvale: the picture could not be saved (the ERROR line above says why)"},
        {"a folder at world/map.png",
         {"--picture"},
         "rm -f world/map.png && mkdir world/map.png",
         "ERROR[RENDER]: Could not write \"world/map.png\": it is a folder",
         "fernwickvale: the picture could not be saved (the ERROR line above says why)"},
        {"no world, and none can be made",
         {"--picture", "shot.png"},
         "rm -rf world && mkdir -p world/map",
         "ERROR[SERVER]: Could not write \"world/map\"",
         "fernwickvale: the world could not be made in " + data + "/world (the ERROR line above says why)"},
    };
    for (const Failure& f : failures) {
        ASSERT_EQ(run({"sh", "-c", std::string(f.before) + " && rm -f \"$0\"", scratch.at("shot.png")}, data).exitCode,
                  0)
            << f.title;
        Outcome failed = headless(f.arguments);
        EXPECT_EQ(failed.exitCode, 1) << f.title << "\n" << failed.output;
        EXPECT_NE(failed.output.find(f.error), std::string::npos) << f.title << "\n" << failed.output;
        EXPECT_NE(failed.output.find(f.words), std::string::npos) << f.title << "\n" << failed.output;
        EXPECT_EQ(failed.output.find("saved the picture"), std::string::npos) << f.title << "\n" << failed.output;
        EXPECT_EQ(failed.output.find("so made one"), std::string::npos) << f.title << "\n" << failed.output;
        EXPECT_NE(access(scratch.at("shot.png").c_str(), F_OK), 0) << f.title;
    }
    // Another user's link where the picture is asked for, in a sticky folder
    // that everyone may write (as /tmp is), leads the picture nowhere.
    if (geteuid() == 0) {
        const std::string shared = scratch.at("shared"), link = shared + "/shot.png";
        ASSERT_EQ(run({"rm", "-rf", data + "/world"}, "/").exitCode, 0);
        scratch.write("victim", "keep");
        ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(symlink("../victim", link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
        Outcome refused = headless({"--picture", "shared/shot.png"});
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_NE(refused.output.find("ERROR[RENDER]: Could not write \"" + link +
                                      "\": it is a link of another user in \"" + shared + "\""),
                  std::string::npos)
            << refused.output;
        EXPECT_EQ(readFile(scratch.at("victim")), "keep");
    }
}

// The bundled mod as version 1.0.0 shipped it, whose checksum the launcher
// knows: the bundled mod of today may differ.
const char* const VERSION_1_0_0_MOD = "air #8EC8F0\ngrass #3FA33F\ndirt #8B5A2B\nstone #7F7F7F\nbedrock #2A2A2E\n";

// A newer game over an older one: what came from the package and was never
// changed is brought up to the new version, what the player changed, removed
// or made themselves is kept, and each is said once, with where the new
// version lies. A folder of version 1.0.0 kept no record of what it was
// given, which was the bundle of then.
TEST_F(Installed, AnUpgradeRefreshesWhatThePlayerNeverChangedAndKeepsTheRest) {
    // The package as first installed ships one mod more, which the player will remove.
    scratch.write("prefix/share/games/fernwickvale/mods/old", "rock #555555\n");
    ASSERT_EQ(run(launch({"--check"}), scratch.path(), player("")).exitCode, 0);
    ASSERT_EQ(readFile(data + "/mods/old"), "rock #555555\n");
    const std::string version = run(launch({"--version"}), scratch.path(), player("")).output;
    const std::string newVersion =
        "version " + version.substr(version.find(' ') + 1, version.size() - version.find(' ') - 2);
    const std::string shared = scratch.at("prefix/share/games/fernwickvale");
    const std::string mine = "fernwickvale\ntheirs\n",
                      newMod = "air #102030\ngrass #3FA33F\ndirt #8B5A2B\nstone #7F7F7F\nbedrock #2A2A2E\n";
    scratch.write("ho\\cme/.local/share/fernwickvale/game/mods", mine);
    ASSERT_EQ(unlink((data + "/mods/old").c_str()), 0);
    scratch.write("ho\\cme/.local/share/fernwickvale/mods/theirs", "moss #113311\n");
    // The newer package: every file changed, and two mods new.
    scratch.write("prefix/share/games/fernwickvale/game/mods", "fernwickvale\nnewer\n");
    scratch.write("prefix/share/games/fernwickvale/mods/fernwickvale", newMod);
    scratch.write("prefix/share/games/fernwickvale/mods/old", "rock #666666\n");
    scratch.write("prefix/share/games/fernwickvale/mods/newer", "leaf #00FF00\n");
    scratch.write("prefix/share/games/fernwickvale/mods/theirs", "moss #00AA00\n");

    Outcome upgraded = run(withErrors(launch({"--check"})), scratch.path(), player(""));
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.output;
    const std::string of = "; the game's " + newVersion + " of it is " + shared;
    const std::vector<std::string> expected = {
        "fernwickvale: added " + data + "/mods/newer from the game's " + newVersion,
        "fernwickvale: kept your changed " + data + "/game/mods" + of + "/game/mods",
        "fernwickvale: kept your own " + data + "/mods/theirs" + of + "/mods/theirs",
        "fernwickvale: left out " + data + "/mods/old, which you removed" + of + "/mods/old",
        "fernwickvale: updated " + data + "/mods/fernwickvale to the game's " + newVersion,
    };
    // Sorted: they come in the order of the shared folder's listing, which differs between file systems.
    std::vector<std::string> said = linesOf(launcherLines(upgraded.output));
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, expected) << upgraded.output;
    EXPECT_EQ(readFile(data + "/mods/fernwickvale"), newMod);
    EXPECT_EQ(readFile(data + "/mods/newer"), "leaf #00FF00\n");
    EXPECT_EQ(readFile(data + "/mods/theirs"), "moss #113311\n");
    EXPECT_NE(access((data + "/mods/old").c_str(), F_OK), 0);
    EXPECT_EQ(readFile(data + "/game/mods"), mine);
    Outcome again = run(withErrors(launch({"--check"})), scratch.path(), player(""));
    EXPECT_EQ(launcherLines(again.output), "") << again.output;

    // A folder made by 1.0.0 (which had neither mods/old nor mods/theirs): its
    // untouched mod is refreshed, the files equal to the new ones stay silent.
    for (const std::string& file :
         {shared + "/mods/old", shared + "/mods/theirs", data + "/mods/theirs", data + "/.package-files"})
        ASSERT_EQ(unlink(file.c_str()), 0) << file;
    scratch.write("ho\\cme/.local/share/fernwickvale/mods/fernwickvale", VERSION_1_0_0_MOD);
    scratch.write("ho\\cme/.local/share/fernwickvale/game/mods", "fernwickvale\nnewer\n");
    Outcome old = run(withErrors(launch({"--check"})), scratch.path(), player(""));
    EXPECT_EQ(readFile(data + "/mods/fernwickvale"), newMod) << old.output;
    EXPECT_EQ(launcherLines(old.output),
              "fernwickvale: updated " + data + "/mods/fernwickvale to the game's " + newVersion + "\n")
        << old.output;
    EXPECT_EQ(access((data + "/.package-files").c_str(), F_OK), 0);
}

// The launcher's writes of a game folder, as a new package's first run and
// upgrade make them: the package of a first install, and the newer one whose
// upgrade refreshes the bundled mod, which the player never changed, and
// adds a mod.
class GameFolderWrites : public Installed {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Installed::SetUp());
        shared = scratch.at("prefix/share/games/fernwickvale");
        share = home + "/.local/share";
        // The bundled mod with another sky.
        const std::string bundled = readFile(shared + "/mods/fernwickvale");
        newMod = "air #102030\n" + bundled.substr(bundled.find('\n') + 1);
    }

    // Makes the game folder of the first package and ships the newer one.
    void prepareUpgrade() {
        ASSERT_EQ(run(withErrors(launch({"--check"})), scratch.path(), player("")).exitCode, 0);
        oldMod = readFile(data + "/mods/fernwickvale");
        oldRecord = readFile(data + "/.package-files");
        scratch.write("prefix/share/games/fernwickvale/mods/fernwickvale", newMod);
        scratch.write("prefix/share/games/fernwickvale/mods/newer", "leaf #00FF00\n");
    }

    Outcome check(const std::vector<std::string>& changed = {}) {
        return run(withErrors(launch({"--check"})), scratch.path(), player("", changed));
    }

    std::string shared, share, newMod, oldMod, oldRecord;  // share: where the game folder lies
};

// The same, with putfile run under strace as each test asks.
class TracedWrites : public GameFolderWrites {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameFolderWrites::SetUp());
        std::string reason;
        if (!tracingWorks(reason)) GTEST_SKIP() << reason;
        putfile = std::make_unique<TracedPutfile>(scratch, scratch.at("prefix"));
        ASSERT_TRUE(putfile->installed());
    }

    std::unique_ptr<TracedPutfile> putfile;
};

// A first run and an upgrade killed at every step of their writes: what the
// killed run left is the old folder or the new one, file by file, each file
// whole, and the next run leaves what an upgrade that was never killed
// leaves, with nothing else beside it.
TEST_F(TracedWrites, AKillAtEveryStepLeavesWholeFilesAndTheNextRunSweepsTheRest) {
    // The first run, traced: its steps and what it leaves.
    ASSERT_EQ(check({putfile->test("trace")}).exitCode, 0);
    const std::vector<Step> firstSteps = putfile->steps();
    const std::string made = scratch.at("made");
    ASSERT_EQ(run({"cp", "-Rp", data, made}, "/").exitCode, 0);
    ASSERT_GT(firstSteps.size(), 5u);
    for (const Step& step : firstSteps) {
        const std::string at = std::to_string(step.run) + " " + step.call + " " + std::to_string(step.occurrence);
        ASSERT_EQ(run({"rm", "-rf", share}, "/").exitCode, 0);
        Outcome killed = check({putfile->test(TracedPutfile::killing(step))});
        ASSERT_EQ(killed.signal, SIGKILL) << at << "\n" << killed.output;
        // The folder, if there, has every file; world/ is made after it.
        if (access(data.c_str(), F_OK) == 0) {
            EXPECT_EQ(filesOf(data), filesOf(made)) << at;
        }
        Outcome next = check();
        EXPECT_EQ(next.exitCode, 0) << at << "\n" << next.output;
        EXPECT_EQ(treeOf(data), treeOf(made)) << at;
        EXPECT_EQ(listingOf(share), "fernwickvale\n") << at;
    }

    // The upgrade, from a folder kept aside.
    ASSERT_EQ(run({"rm", "-rf", share}, "/").exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(prepareUpgrade());
    const std::string before = scratch.at("before");
    ASSERT_EQ(run({"cp", "-Rp", data, before}, "/").exitCode, 0);
    Outcome upgraded = check({putfile->test("trace")});
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.output;
    const std::vector<Step> steps = putfile->steps();
    const std::string after = treeOf(data), newRecord = readFile(data + "/.package-files");
    ASSERT_EQ(readFile(data + "/mods/fernwickvale"), newMod);
    for (const Step& step : steps) {
        const std::string at = std::to_string(step.run) + " " + step.call + " " + std::to_string(step.occurrence);
        ASSERT_EQ(run({"sh", "-c", "rm -rf \"$1\" && cp -Rp \"$0\" \"$1\"", before, data}, "/").exitCode, 0);
        Outcome killed = check({putfile->test(TracedPutfile::killing(step))});
        ASSERT_EQ(killed.signal, SIGKILL) << at << "\n" << killed.output;
        const std::string mod = readFile(data + "/mods/fernwickvale"), record = readFile(data + "/.package-files");
        EXPECT_TRUE(mod == oldMod || mod == newMod) << at << "\n" << mod;
        EXPECT_TRUE(record == oldRecord || record == newRecord) << at << "\n" << record;
        if (access((data + "/mods/newer").c_str(), F_OK) == 0) {
            EXPECT_EQ(readFile(data + "/mods/newer"), "leaf #00FF00\n") << at;
        }
        Outcome next = check();
        EXPECT_EQ(next.exitCode, 0) << at << "\n" << next.output;
        EXPECT_EQ(treeOf(data), after) << at << "\n" << next.output;
        EXPECT_EQ(listingOf(share), "fernwickvale\n") << at;
    }
}

// Writes that fail (a full disk, an I/O error at the sync): the ERROR line
// of the write, the launcher's word, the files as they were and nothing left
// over; the next run writes what the failed one could not.
TEST_F(TracedWrites, FailedWritesLeaveTheFolderAsItWasAndAreSaid) {
    struct Failure {
        const char* inject;
        const char* words;
    } faults[] = {
        // The first write alone: the ERROR line is written after it.
        {"write:error=ENOSPC:when=1", "No space left on device"},
        {"write:error=EIO:when=1", "Input/output error"},
        {"fsync:error=EIO", "Input/output error"},
    };
    for (const Failure& fault : faults) {
        ASSERT_EQ(run({"rm", "-rf", share}, "/").exitCode, 0);
        Outcome first = check({putfile->test(std::string("fail ") + fault.inject)});
        EXPECT_EQ(first.exitCode, 1) << fault.inject << "\n" << first.output;
        EXPECT_NE(first.output.find(fault.words), std::string::npos) << fault.inject << "\n" << first.output;
        EXPECT_NE(first.output.find("fernwickvale: cannot create your game folder " + data +
                                    " (the ERROR line above says why)"),
                  std::string::npos)
            << fault.inject << "\n"
            << first.output;
        EXPECT_EQ(listingOf(share), "") << fault.inject;

        ASSERT_NO_FATAL_FAILURE(prepareUpgrade());
        const std::string before = treeOf(data);
        Outcome upgrade = check({putfile->test(std::string("fail ") + fault.inject)});
        EXPECT_EQ(upgrade.exitCode, 0) << fault.inject << "\n" << upgrade.output;
        EXPECT_NE(
            upgrade.output.find("ERROR[PUTFILE]: Could not write \"" + data + "/mods/fernwickvale\": " + fault.words),
            std::string::npos)
            << fault.inject << "\n"
            << upgrade.output;
        for (const char* name : {"mods/fernwickvale", "mods/newer"})
            EXPECT_NE(launcherLines(upgrade.output)
                          .find("fernwickvale: could not update " + data + "/" + name + " to the game's version"),
                      std::string::npos)
                << fault.inject << "\n"
                << upgrade.output;
        EXPECT_EQ(upgrade.output.find("updated"), std::string::npos) << fault.inject << "\n" << upgrade.output;
        EXPECT_EQ(treeOf(data), before) << fault.inject;
        Outcome next = check();
        EXPECT_NE(next.output.find("fernwickvale: updated " + data + "/mods/fernwickvale"), std::string::npos)
            << fault.inject << "\n"
            << next.output;
        EXPECT_EQ(readFile(data + "/mods/fernwickvale"), newMod) << fault.inject;
        scratch.write("prefix/share/games/fernwickvale/mods/fernwickvale", oldMod);
        ASSERT_EQ(unlink((shared + "/mods/newer").c_str()), 0);
    }
}

// A game folder that another user may write too (sticky, open to all, as a
// shared folder would be): the links that they plant change nothing outside
// it. Neither at the names that the launcher of an older version wrote
// through (its host and process id; nobody can guess the new ones), nor at a
// file that the upgrade adds, which the system's guard for shared folders
// would not follow either. Run as root, the links another user's.
TEST_F(GameFolderWrites, LinksPlantedByAnotherUserChangeNothingOutsideTheFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's links needs root";
    // Beside the game folder of a first run, names of its folders made aside
    // as dead runs leave them: a link to a folder of the player's, and a
    // folder of the other user's with such a link in it. The first run's
    // sweep follows neither.
    const std::string aside = ".fernwickvale.fernwickvale-tmp.";
    scratch.write("mine/kept", "mine\n");
    scratch.makeDirectory("ho\\cme/.local/share/" + aside + "Folder/inside");
    ASSERT_EQ(chmod(share.c_str(), 01777), 0);
    for (const std::string& link : {share + "/" + aside + "Linked", share + "/" + aside + "Folder/inside/link"}) {
        ASSERT_EQ(symlink(scratch.at("mine").c_str(), link.c_str()), 0) << link;
        ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0) << link;
    }
    ASSERT_EQ(run({"chown", "-R", "nobody", share + "/" + aside + "Folder"}, "/").exitCode, 0);
    ASSERT_NO_FATAL_FAILURE(prepareUpgrade());
    EXPECT_EQ(scratch.listing("mine"), "kept\n");
    EXPECT_EQ(listingOf(share), aside + "Linked\nfernwickvale\n");
    for (const char* folder : {"", "/mods"}) ASSERT_EQ(chmod((data + folder).c_str(), 01777), 0) << folder;
    scratch.write("victim", "mine\n");
    const std::string victim = scratch.at("victim"), planted = scratch.at("planted");
    // The launcher's process id is the shell's that plants the links, which
    // then becomes the launcher.
    const std::string plant =
        "host=$(uname -n) && for name in .package-new.$host.$$ .package-files.$host.$$; do "
        "ln -s \"$1\" \"$0/$name\" && chown -h nobody \"$0/$name\" || exit 1; done && "
        "ln -s \"$2\" \"$0/mods/newer\" && chown -h nobody \"$0/mods/newer\" && exec \"$3\" \"$4\" --check";
    Outcome upgraded =
        run(withErrors({"sh", "-c", plant, data, victim, planted, "dash", launcher}), scratch.path(), player(""));
    EXPECT_EQ(readFile(victim), "mine\n") << upgraded.output;
    EXPECT_NE(access(planted.c_str(), F_OK), 0) << upgraded.output;
    EXPECT_NE(upgraded.output.find("ERROR[PUTFILE]: Could not write \"" + data +
                                   "/mods/newer\": it is a link of "
                                   "another user in \"" +
                                   data + "/mods\", a sticky folder"),
              std::string::npos)
        << upgraded.output;
    EXPECT_EQ(readFile(data + "/mods/fernwickvale"), newMod) << upgraded.output;
}
