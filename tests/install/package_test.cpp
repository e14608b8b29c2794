// The Debian packages that tools/package builds with dpkg-buildpackage: their
// layout, an upgrade, the story that the README and the man pages tell of
// them, what lintian and the AppStream and desktop entry
// validators say of them, and that two builds of one commit at two paths give
// the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "lines.h"
#include "process.h"
#include "scratch.h"

namespace {

bool installed(const char* program) {
    return run({"sh", "-c", std::string("command -v ") + program}, "/").exitCode == 0;
}

std::string withoutLineFeed(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::string lastLine(const std::string& text) {
    const std::string lines = withoutLineFeed(text);
    return lines.substr(lines.rfind('\n') + 1);
}

// The lines of a checker's report that start with one of the prefixes, less
// those that hold the text allowed.
std::string linesStartingWith(const std::string& report, const std::vector<std::string>& prefixes,
                              const std::string& allowed = "") {
    std::string found;
    for (const std::string& line : linesOf(report)) {
        if (!allowed.empty() && line.find(allowed) != std::string::npos) continue;
        for (const std::string& prefix : prefixes)
            if (line.compare(0, prefix.size(), prefix) == 0) found += line + "\n";
    }
    return found;
}

// Runs tools/package of the source tree at source with the output folder
// output (the tree's build-package/ when empty) through a shell that sets the
// umask first; gives the path of the .deb it printed last.
std::string buildPackage(const std::string& source, const std::string& output, const std::string& umask,
                         std::string& log) {
    std::vector<std::string> argv = {"sh", "-c", "umask " + umask + " && exec bash \"$0\" \"$@\" 2>&1",
                                     source + "/tools/package"};
    if (!output.empty()) argv.push_back(output);
    Outcome built = run(argv, "/");
    log = built.output;
    return built.exitCode == 0 ? lastLine(built.output) : "";
}

// The package of the tree as it stands, in a folder of its own with the
// files built beside it; gives the .deb's path (or "" and the build's log).
// Under ctest it was built once for the tests that read it (Package.Builds,
// which names its folder in FERNWICKVALE_PACKAGE); run alone, a test builds
// its own, so that it never reads a package of an older tree.
std::string thePackage(const Scratch& scratch, std::string& folder, std::string& log) {
    const char* shared = getenv("FERNWICKVALE_PACKAGE");
    if (shared == nullptr || *shared == '\0') {
        folder = scratch.at("out");
        return buildPackage(SOURCE_DIR, folder, "022", log);
    }
    folder = shared;
    const std::string names = listingOf(folder);
    for (const std::string& name : linesOf(names)) {
        if (name.compare(0, 13, "fernwickvale_") == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".deb") == 0)
            return folder + "/" + name;
    }
    log = "no .deb in " + folder + " (Package.Builds made it):\n" + names;
    return "";
}

// An upgrade as dpkg makes it, into a root of the test's own (dpkg --root, so
// the system is left alone), from the package deb to a newer one made from it
// whose bundled mods changed: the player's copy that was never changed is
// replaced, a new mod is added, game/mods that the player changed is kept,
// and removing the package keeps the player's folder.
void expectAnUpgradeToKeepWhatThePlayerChanged(const Scratch& scratch, const std::string& deb,
                                               const std::string& version) {
    const std::string next = scratch.at("next"), shared = "usr/share/games/fernwickvale";
    ASSERT_EQ(run({"dpkg-deb", "--raw-extract", deb, next}, "/").exitCode, 0);
    const std::string colours = readFile(next + "/" + shared + "/mods/fernwickvale");
    const std::string newMod = "air #102030" + colours.substr(colours.find('\n'));
    scratch.write("next/" + shared + "/mods/fernwickvale", newMod);
    scratch.write("next/" + shared + "/mods/extra", "leaf #00FF00\n");
    scratch.write("next/" + shared + "/game/mods", "fernwickvale\nextra\n");
    Outcome repacked =
        run(withErrors({"sh", "-c",
                        "cd \"$0\" && find usr -type f -exec md5sum {} + | sort -k 2 > DEBIAN/md5sums && "
                        "sed -i \"s/^Version: .*/Version: $1+1/\" DEBIAN/control && "
                        "dpkg-deb --root-owner-group --build . \"$2\"",
                        next, version, scratch.at("next.deb")}),
            "/");
    ASSERT_EQ(repacked.exitCode, 0) << repacked.output;

    const std::string root = scratch.at("upgraded");
    for (const char* folder : {"upgraded/var/lib/dpkg/info", "upgraded/var/lib/dpkg/updates", "home"})
        scratch.makeDirectory(folder);
    scratch.write("upgraded/var/lib/dpkg/status", "");
    auto dpkg = [&](const std::vector<std::string>& action) {
        std::vector<std::string> argv = {"dpkg", "--root=" + root, "--force-not-root", "--force-depends",
                                         "--log=/dev/null"};
        argv.insert(argv.end(), action.begin(), action.end());
        return run(withErrors(argv), "/");
    };
    const std::vector<std::string> player = {"HOME=" + scratch.at("home"), "XDG_DATA_HOME="};
    const std::string folder = scratch.at("home/.local/share/fernwickvale");
    const std::vector<std::string> check = {"sh", root + "/usr/games/fernwickvale", "--check"};

    Outcome installed = dpkg({"--install", deb});
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    Outcome first = run(withErrors(check), "/", player);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    scratch.write("home/.local/share/fernwickvale/game/mods", "fernwickvale\nmine\n");

    Outcome upgraded = dpkg({"--install", scratch.at("next.deb")});
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.output;
    const std::string said = run(withErrors(check), "/", player).output;
    const std::string newVersion = "the game's version " + version;
    for (const std::string& line : {"fernwickvale: updated " + folder + "/mods/fernwickvale to " + newVersion + "\n",
                                    "fernwickvale: added " + folder + "/mods/extra from " + newVersion + "\n",
                                    "fernwickvale: kept your changed " + folder + "/game/mods; " + newVersion +
                                        " of it is " + root + "/" + shared + "/game/mods\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "is not in:\n" << said;
    EXPECT_EQ(readFile(folder + "/mods/fernwickvale"), newMod);
    EXPECT_EQ(readFile(folder + "/game/mods"), "fernwickvale\nmine\n");

    Outcome purged = dpkg({"--purge", "fernwickvale"});
    ASSERT_EQ(purged.exitCode, 0) << purged.output;
    EXPECT_NE(access((root + "/usr/games/fernwickvale").c_str(), F_OK), 0) << purged.output;
    EXPECT_EQ(listingOf(folder), ".package-files\ngame\nmods\nworld\n");
    EXPECT_EQ(readFile(folder + "/mods/fernwickvale"), newMod);
}

// A text with each run of spaces and line ends as one space, as it reads.
std::string flowed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!space || (!out.empty() && out.back() != ' ')) out += space ? ' ' : c;
    }
    return out;
}

// The README and the man pages tell the story of the package as it is built:
// where each program lies and how its page says to run it, the
// launcher's options, the names of the files the build makes, and that
// removing the package keeps the players' folders (which the upgrade above
// shows). The man pages as installed pass their checkers too.
void expectTheDocumentsToTellThePackagesStory(const std::string& root, const std::string& files,
                                              const std::string& version) {
    const std::string readme = readFile(std::string(SOURCE_DIR) + "/README.md");
    auto page = [&](const std::string& name) {
        return run({"gzip", "-dc", root + "/usr/share/man/man6/" + name + ".6.gz"}, "/").output;
    };
    const std::string launcherPage = page("fernwickvale");
    const std::string programs = "/usr/lib/games/fernwickvale", shared = "/usr/share/games/fernwickvale";
    for (const std::string& folder : {std::string("/usr/games"), programs, shared}) {
        EXPECT_NE(files.find(" ." + folder + "/"), std::string::npos) << folder << " is not in the package:\n" << files;
        EXPECT_NE(readme.find("`" + folder + "`"), std::string::npos) << "the README does not name " << folder;
        if (folder != "/usr/games") {
            EXPECT_NE(launcherPage.find(".I " + folder + "\n"), std::string::npos)
                << "fernwickvale.6 does not name " << folder;
        }
    }
    // Each program behind the launcher: in fernwickvale(6), and its own page
    // (where it has one) gives the path to run it by.
    const size_t entry = launcherPage.find(".I " + programs + "\n");
    const std::string filesEntry =
        entry == std::string::npos ? "" : launcherPage.substr(entry, launcherPage.find("\n.TP\n", entry) - entry);
    for (size_t at = 0; (at = files.find("." + programs + "/", at)) != std::string::npos; ++at) {
        const size_t start = at + programs.size() + 2;
        const std::string program = files.substr(start, files.find('\n', start) - start);
        if (program.empty()) continue;
        EXPECT_TRUE(filesEntry.find("\n.B " + program + "\n") != std::string::npos ||
                    filesEntry.find("\n.BR " + program + " ") != std::string::npos)
            << program << " is not in fernwickvale.6 under " << programs << ":\n"
            << filesEntry;
        if (access((root + "/usr/share/man/man6/" + program + ".6.gz").c_str(), F_OK) == 0) {
            EXPECT_NE(page(program).find(programs + "/" + program), std::string::npos)
                << program << ".6 does not say that it is " << programs << "/" << program;
        }
    }
    // Every option that the launcher's help lists, in its page and (but for
    // --help and --version) among the README's commands.
    const std::string help = run({root + "/usr/games/fernwickvale", "--help"}, "/").output;
    for (size_t at = 0; (at = help.find("\n  --", at)) != std::string::npos; ++at) {
        const std::string option = help.substr(at + 3, help.find(' ', at + 3) - at - 3);
        std::string escaped;
        for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(launcherPage.find(".B " + escaped + "\n") != std::string::npos ||
                    launcherPage.find(".BR " + escaped + " ") != std::string::npos)
            << option << " is not among fernwickvale.6's options";
        if (option != "--help" && option != "--version") {
            EXPECT_NE(readme.find("    fernwickvale " + option), std::string::npos)
                << option << " is not among the README's commands";
        }
    }
    // The files that the README names are those of this version.
    for (const std::string& prefix : {std::string("fernwickvale_"), std::string("fernwickvale-dbgsym_")})
        for (size_t at = 0; (at = readme.find(prefix, at)) != std::string::npos; ++at) {
            const size_t start = at + prefix.size();
            EXPECT_EQ(readme.substr(start, version.size() + 1),
                      version + (readme[start + version.size()] == '.' ? "." : "_"))
                << "the README names " << readme.substr(at, readme.find_first_of("`) \n", at) - at);
        }
    const std::string kept = "leaves every player's game folder as it is";
    EXPECT_NE(flowed(readme).find(kept), std::string::npos)
        << "the README does not say what removing the package keeps";
    EXPECT_NE(flowed(launcherPage).find(kept), std::string::npos)
        << "fernwickvale.6 does not say what removing the package keeps";

    for (const char* name : {"fernwickvale", "modcheck", "render"}) {
        const std::string installed = root + "/usr/share/man/man6/" + name + ".6.gz";
        Outcome linted = run(withErrors({"sh", "-c", "gzip -dc \"$0\" | mandoc -Tlint", installed}), "/");
        EXPECT_EQ(linted.exitCode, 0) << name << ".6 as installed:\n" << linted.output;
        EXPECT_EQ(linted.output, "") << name << ".6 as installed";
        Outcome shown = run({"sh", "-c", "man --warnings --local-file \"$0\" 2>&1 >/dev/null", installed}, "/",
                            {"MANWIDTH=80", "LC_ALL=C.UTF-8", "MANPAGER=cat"});
        EXPECT_EQ(shown.output, "") << name << ".6 as installed";
    }
}

}  // namespace

TEST(Package, IsBuiltTheDebianWayLaidOutAsDebianLaysOutGamesUpgradesAndPassesItsCheckers) {
    Scratch scratch;
    std::string out, log;
    const std::string deb = thePackage(scratch, out, log);
    ASSERT_FALSE(deb.empty()) << log;
    ASSERT_EQ(deb.compare(0, (out + "/fernwickvale_").size(), out + "/fernwickvale_"), 0) << deb;
    ASSERT_EQ(access(deb.c_str(), F_OK), 0) << deb;
    const std::string version = withoutLineFeed(run({"dpkg-deb", "--field", deb, "Version"}, "/").output);
    const std::string architecture = withoutLineFeed(run({"dpkg-deb", "--field", deb, "Architecture"}, "/").output);
    // The source package and the debug symbols lie beside the .deb.
    const std::string dsc = out + "/fernwickvale_" + version + ".dsc";
    for (const std::string& beside : {dsc, out + "/fernwickvale_" + version + ".tar.xz",
                                      out + "/fernwickvale-dbgsym_" + version + "_" + architecture + ".deb"})
        EXPECT_EQ(access(beside.c_str(), F_OK), 0) << beside << " is not beside the .deb:\n" << log;

    const std::string files = run({"dpkg-deb", "--contents", deb}, "/").output;
    for (const char* path :
         {"-rwxr-xr-x root/root", "./usr/games/fernwickvale\n", "./usr/lib/games/fernwickvale/server\n",
          "./usr/lib/games/fernwickvale/client\n", "./usr/lib/games/fernwickvale/modcheck\n",
          "./usr/lib/games/fernwickvale/render\n", "./usr/lib/games/fernwickvale/putfile\n",
          "./usr/share/games/fernwickvale/game/mods\n", "./usr/share/games/fernwickvale/mods/fernwickvale\n",
          "./usr/share/applications/fernwickvale.desktop\n",
          "./usr/share/icons/hicolor/128x128/apps/fernwickvale.png\n", "./usr/share/man/man6/fernwickvale.6.gz\n",
          "./usr/share/man/man6/modcheck.6.gz\n", "./usr/share/man/man6/render.6.gz\n",
          "./usr/share/doc/fernwickvale/copyright\n", "./usr/share/doc/fernwickvale/changelog.gz\n",
          "./usr/share/doc/fernwickvale/mod-guide.md.gz\n",
          "./usr/share/metainfo/example.fernwickvale.fernwickvale.metainfo.xml\n"})
        EXPECT_NE(files.find(path), std::string::npos) << path << " is not in\n" << files;
    EXPECT_EQ(files.find("world"), std::string::npos) << "no world belongs in the package:\n" << files;

    const std::string control = run({"dpkg-deb", "--field", deb, "Depends", "Section"}, "/").output;
    EXPECT_NE(control.find("libglut"), std::string::npos) << control;
    EXPECT_NE(control.find("libpng16"), std::string::npos) << control;
    EXPECT_NE(control.find("Section: games"), std::string::npos) << control;

    // What the package holds, unpacked: one version everywhere, the README's
    // sections for mod authors, and metadata that software centres accept.
    const std::string root = scratch.at("root");
    ASSERT_EQ(run({"dpkg-deb", "--extract", deb, root}, "/").exitCode, 0);
    EXPECT_EQ(run({root + "/usr/games/fernwickvale", "--version"}, "/").output, "fernwickvale " + version + "\n");
    const std::string metainfo = root + "/usr/share/metainfo/example.fernwickvale.fernwickvale.metainfo.xml";
    EXPECT_NE(readFile(metainfo).find("<release version=\"" + version + "\""), std::string::npos);
    for (const char* page : {"fernwickvale", "modcheck", "render"}) {
        const std::string shown = run({"gzip", "-dc", root + "/usr/share/man/man6/" + page + ".6.gz"}, "/").output;
        EXPECT_NE(shown.substr(0, shown.find('\n')).find(" \"Fernwickvale " + version + "\" "), std::string::npos)
            << page << ".6 names no version " << version;
    }
    const std::string guide = run({"gzip", "-dc", root + "/usr/share/doc/fernwickvale/mod-guide.md.gz"}, "/").output;
    for (const char* section : {"\n## Writing a mod\n", "\n## Checking a mod\n", "\n## File formats\n"})
        EXPECT_NE(guide.find(section), std::string::npos) << section << " is not in the guide:\n" << guide;

    ASSERT_NO_FATAL_FAILURE(expectAnUpgradeToKeepWhatThePlayerChanged(scratch, deb, version));
    expectTheDocumentsToTellThePackagesStory(root, files, version);

    // A checker that is missing makes the test a skip that names it, never a pass.
    std::string missing;
    if (installed("appstreamcli")) {
        Outcome validated = run(withErrors({"appstreamcli", "validate", "--no-net", metainfo}), "/");
        EXPECT_EQ(validated.exitCode, 0) << validated.output;
        // The one note allowed: the example domain is no known top-level domain.
        EXPECT_EQ(linesStartingWith(validated.output, {"E: ", "W: ", "I: "}, "cid-maybe-not-rdns"), "")
            << validated.output;
    } else {
        missing += " appstreamcli";
    }
    if (installed("desktop-file-validate")) {
        Outcome validated =
            run(withErrors({"desktop-file-validate", root + "/usr/share/applications/fernwickvale.desktop"}), "/");
        EXPECT_EQ(validated.exitCode, 0);
        EXPECT_EQ(validated.output, "");
    } else {
        missing += " desktop-file-validate";
    }
    if (installed("lintian")) {
        // Errors and warnings fail; notes for information are left to read.
        // lintian leaves files of its own in TMPDIR: a scratch one takes them.
        scratch.makeDirectory("lintian-temporaries");
        Outcome linted = run(withErrors({"env", "TMPDIR=" + scratch.at("lintian-temporaries"), "lintian", "--fail-on",
                                         "error,warning", "--tag-display-limit", "0", dsc, deb}),
                             "/");
        EXPECT_EQ(linted.exitCode, 0) << linted.output;
        EXPECT_EQ(linesStartingWith(linted.output, {"E: ", "W: "}), "") << linted.output;
    } else {
        missing += " lintian";
    }
    if (!missing.empty()) GTEST_SKIP() << "not installed (tools/setup test installs them):" << missing;
}

// Nothing of where or when a build runs gets into the packages: the path,
// the time, the umask. The second clone lies at a path with spaces, and
// dpkg-buildpackage builds it there, in place (dpkg-buildflags leaves its own
// map of the build path out of such a build).
TEST(Package, TwoClonesOfACommitBuiltAtTwoPathsGiveTheSameBytes) {
    const std::string commit = withoutLineFeed(run({"git", "-C", SOURCE_DIR, "rev-parse", "HEAD"}, "/").output);
    if (commit.empty()) GTEST_SKIP() << SOURCE_DIR << " is no git checkout";
    Scratch scratch;
    const std::vector<std::string> clones = {scratch.at("a"), scratch.at("a much longer/path to the second clone")};
    for (const std::string& clone : clones) {
        Outcome cloned =
            run(withErrors({"sh", "-c", "git clone -q --no-checkout \"$0\" \"$1\" && git -C \"$1\" checkout -q \"$2\"",
                            SOURCE_DIR, clone, commit}),
                "/");
        ASSERT_EQ(cloned.exitCode, 0) << cloned.output;
    }
    std::string firstDeb, logs[2];
    std::thread first([&] { firstDeb = buildPackage(clones[0], "", "022", logs[0]); });
    sleep(3);
    Outcome inPlace =
        run({"sh", "-c", "umask 002 && cd \"$0\" && exec dpkg-buildpackage -us -uc -b -j4 2>&1", clones[1]}, "/");
    logs[1] = inPlace.output;
    first.join();
    ASSERT_FALSE(firstDeb.empty()) << logs[0];
    ASSERT_EQ(inPlace.exitCode, 0) << logs[1];
    EXPECT_NE(logs[1].find("-DBUILD_PATH_MAP=" + clones[1]), std::string::npos) << logs[1];

    const std::string name = firstDeb.substr(firstDeb.rfind('/') + 1);
    const std::string debug = "fernwickvale-dbgsym_" + name.substr(name.find('_') + 1);
    for (const std::string& file : {name, debug}) {
        const std::string a = clones[0] + "/build-package/" + file, b = scratch.at("a much longer/" + file);
        EXPECT_EQ(readFile(a).size(), readFile(b).size()) << file;
        EXPECT_TRUE(readFile(a) == readFile(b))
            << file << " differs:\n"
            << run(withErrors({"sh", "-c", "cmp -l \"$0\" \"$1\" | head", a, b}), "/").output;
    }
}

// piuparts, as Debian checks its packages, in a fresh Debian of this
// machine's release: the package installs and purges cleanly, and it
// upgrades from the previous version (the changelog's second entry, built
// from the commit before the one that made this version) and then purges
// cleanly. The fresh Debian and the previous version's package are made once
// and kept in the build folder; tools/test starts making the first while the
// game builds, and this test waits for it.
TEST(Package, PiupartsInstallsUpgradesFromThePreviousVersionAndPurges) {
    if (geteuid() != 0)
        GTEST_SKIP() << "piuparts needs root, since it makes and enters a chroot: run the test command as root "
                        "(sudo bash tools/test) to include it";
    std::string missing;
    for (const char* program : {"piuparts", "debootstrap", "dpkg-scanpackages", "flock"})
        if (!installed(program)) missing += std::string(" ") + program;
    if (!missing.empty()) GTEST_SKIP() << "not installed (tools/setup test installs them):" << missing;
    const std::string changelog = std::string(SOURCE_DIR) + "/debian/changelog";
    const std::string version =
        withoutLineFeed(run({"dpkg-parsechangelog", "-l", changelog, "-S", "Version"}, "/").output);
    const std::string previous = withoutLineFeed(
        run({"dpkg-parsechangelog", "-l", changelog, "--offset", "1", "--count", "1", "-S", "Version"}, "/").output);
    ASSERT_FALSE(previous.empty()) << "debian/changelog has no previous version";
    const std::string bump = withoutLineFeed(run({"git", "-C", SOURCE_DIR, "log", "-1", "--format=%H",
                                                  "-Sfernwickvale (" + version + ")", "--", "debian/changelog"},
                                                 "/")
                                                 .output);
    if (bump.empty()) GTEST_SKIP() << SOURCE_DIR << " is no git checkout with the commit that made " << version;

    // The previous version as an archive of its own, which piuparts upgrades
    // from; its index, written last, marks it complete.
    Scratch scratch;
    const std::string repository = std::string(PIUPARTS_FOLDER) + "/" + previous + "-" + bump.substr(0, 12);
    const bool built = access((repository + "/Packages").c_str(), F_OK) == 0;
    if (!built) {
        Outcome cloned = run(withErrors({"sh", "-c",
                                         "rm -rf \"$2\" && git clone -q --no-checkout \"$0\" \"$1\" && "
                                         "git -C \"$1\" checkout -q \"$3^\"",
                                         SOURCE_DIR, scratch.at("previous/fernwickvale"), repository, bump}),
                             "/");
        ASSERT_EQ(cloned.exitCode, 0) << cloned.output;
    }
    // The fresh Debian, the previous version and this one, made side by side.
    const std::string base = std::string(PIUPARTS_FOLDER) + "/base.tgz";
    Outcome made;
    std::thread debian([&] {
        made = run(withErrors({std::string(SOURCE_DIR) + "/tools/lib/piuparts_base", base}), "/");
    });
    // Of the previous version only the .deb, which is all that piuparts reads:
    // no source package and no debug symbols.
    Outcome old;
    std::string logs[2], out;
    std::thread before([&] {
        if (!built)
            old = run({"sh", "-c",
                       "umask 022 && cd \"$0\" && DEB_BUILD_OPTIONS=noautodbgsym dpkg-buildpackage -us -uc -b "
                       "-j\"$(nproc)\" > ../build.log 2>&1 && mkdir -p \"$1\" && mv ../fernwickvale_*.deb \"$1\"/ || "
                       "{ tail -n 30 ../build.log; exit 1; }",
                       scratch.at("previous/fernwickvale"), repository},
                      "/");
    });
    const std::string deb = thePackage(scratch, out, logs[1]);
    before.join();
    debian.join();
    ASSERT_FALSE(deb.empty()) << logs[1];
    ASSERT_EQ(made.exitCode, 0) << made.output;
    if (!built) {
        ASSERT_EQ(old.exitCode, 0) << old.output;
        ASSERT_NE(listingOf(repository).find("fernwickvale_" + previous + "_"), std::string::npos)
            << listingOf(repository);
        Outcome indexed = run(withErrors({"sh", "-c",
                                          "cd \"$0\" && dpkg-scanpackages --multiversion . > Packages.new && "
                                          "mv Packages.new Packages",
                                          repository}),
                              "/");
        ASSERT_EQ(indexed.exitCode, 0) << indexed.output;
    }

    const std::string release =
        withoutLineFeed(run({"sh", "-c", ". /etc/os-release && printf '%s\\n' \"$VERSION_CODENAME\""}, "/").output);
    const std::string mirror =
        withoutLineFeed(run({std::string(SOURCE_DIR) + "/tools/lib/piuparts_base", "--mirror"}, "/").output);
    ASSERT_FALSE(mirror.empty());
    // Its chroots in the build folder: piuparts removes them, and one that a
    // killed run leaves (with what is mounted in it) stays out of /tmp and out
    // of the reach of the scratch folder's removal.
    const std::string chroots = std::string(PIUPARTS_FOLDER) + "/chroots";
    ASSERT_EQ(run({"mkdir", "-p", chroots}, "/").exitCode, 0);
    Outcome checked =
        run(withErrors({"piuparts", "--distribution", release, "--mirror", mirror, "--basetgz", base, "--bindmount",
                        repository, "--extra-repo", "deb [trusted=yes] file://" + repository + " ./", deb}),
            "/", {"TMPDIR=" + chroots});
    const std::string end = checked.output.substr(checked.output.size() > 6000 ? checked.output.size() - 6000 : 0);
    EXPECT_EQ(checked.exitCode, 0) << end;
    for (const char* passed :
         {"PASS: Installation and purging test.", "PASS: Installation, upgrade and purging tests."})
        EXPECT_NE(checked.output.find(passed), std::string::npos) << passed << " is not in piuparts' log:\n" << end;
}
