// The Debian packages that tools/package builds with dpkg-buildpackage: their
// layout, what lintian and the AppStream and desktop entry validators say of
// them, and that two builds of one commit at two paths give the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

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
    for (size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = report.substr(start, end - start);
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

}  // namespace

TEST(Package, IsBuiltTheDebianWayLaidOutAsDebianLaysOutGamesAndPassesItsCheckers) {
    Scratch scratch;
    std::string log;
    const std::string deb = buildPackage(SOURCE_DIR, scratch.at("out"), "022", log);
    ASSERT_FALSE(deb.empty()) << log;
    ASSERT_EQ(deb.compare(0, scratch.at("out/fernwickvale_").size(), scratch.at("out/fernwickvale_")), 0) << deb;
    ASSERT_EQ(access(deb.c_str(), F_OK), 0) << deb;
    const std::string version = withoutLineFeed(run({"dpkg-deb", "--field", deb, "Version"}, "/").output);
    const std::string architecture = withoutLineFeed(run({"dpkg-deb", "--field", deb, "Architecture"}, "/").output);
    // The source package and the debug symbols lie beside the .deb.
    const std::string dsc = scratch.at("out/fernwickvale_" + version + ".dsc");
    for (const std::string& beside : {dsc, scratch.at("out/fernwickvale_" + version + ".tar.xz"),
                                      scratch.at("out/fernwickvale-dbgsym_" + version + "_" + architecture + ".deb")})
        EXPECT_EQ(access(beside.c_str(), F_OK), 0) << beside << " is not beside the .deb:\n" << log;

    const std::string files = run({"dpkg-deb", "--contents", deb}, "/").output;
    for (const char* path :
         {"-rwxr-xr-x root/root", "./usr/games/fernwickvale\n", "./usr/lib/games/fernwickvale/server\n",
          "./usr/lib/games/fernwickvale/client\n", "./usr/lib/games/fernwickvale/modcheck\n",
          "./usr/lib/games/fernwickvale/render\n",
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
        const std::string shown =
            run({"gzip", "-dc", root + "/usr/share/man/man6/" + page + ".6.gz"}, "/").output;
        EXPECT_NE(shown.substr(0, shown.find('\n')).find(" \"Fernwickvale " + version + "\" "), std::string::npos)
            << page << ".6 names no version " << version;
    }
    const std::string guide = run({"gzip", "-dc", root + "/usr/share/doc/fernwickvale/mod-guide.md.gz"}, "/").output;
    for (const char* section : {"\n## Writing a mod\n", "\n## Checking a mod\n", "\n## File formats\n"})
        EXPECT_NE(guide.find(section), std::string::npos) << section << " is not in the guide:\n" << guide;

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
        Outcome validated = run(withErrors({"desktop-file-validate", root + "/usr/share/applications/fernwickvale.desktop"}), "/");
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
        Outcome cloned = run(withErrors({"sh", "-c", "git clone -q --no-checkout \"$0\" \"$1\" && git -C \"$1\" checkout -q \"$2\"",
                                         SOURCE_DIR, clone, commit}), "/");
        ASSERT_EQ(cloned.exitCode, 0) << cloned.output;
    }
    std::string firstDeb, logs[2];
    std::thread first([&] { firstDeb = buildPackage(clones[0], "", "022", logs[0]); });
    sleep(3);
    Outcome inPlace = run({"sh", "-c", "umask 002 && cd \"$0\" && exec dpkg-buildpackage -us -uc -b -j4 2>&1", clones[1]}, "/");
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
            << file << " differs:\n" << run(withErrors({"sh", "-c", "cmp -l \"$0\" \"$1\" | head", a, b}), "/").output;
    }
}
