// The Debian package that tools/package makes: its layout, and what
// lintian and desktop-file-validate say of it where they are installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "process.h"
#include "scratch.h"

namespace {

bool installed(const char* program) {
    return run({"sh", "-c", std::string("command -v ") + program}, "/").exitCode == 0;
}

}  // namespace

TEST(Package, IsLaidOutAsDebianLaysOutGamesAndPassesItsCheckers) {
    Scratch scratch;
    Outcome built = run(withErrors({"bash", std::string(SOURCE_DIR) + "/tools/package", scratch.at("out")}), "/");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    std::string output = built.output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    const std::string deb = output.substr(output.rfind('\n') + 1);
    ASSERT_EQ(deb.compare(0, scratch.at("out/fernwickvale_").size(), scratch.at("out/fernwickvale_")), 0) << deb;
    ASSERT_EQ(access(deb.c_str(), F_OK), 0) << deb;

    const std::string files = run({"dpkg-deb", "--contents", deb}, "/").output;
    for (const char* path :
         {"-rwxr-xr-x root/root", "./usr/games/fernwickvale\n", "./usr/lib/games/fernwickvale/server\n",
          "./usr/lib/games/fernwickvale/client\n", "./usr/lib/games/fernwickvale/modcheck\n",
          "./usr/share/games/fernwickvale/game/mods\n", "./usr/share/games/fernwickvale/mods/fernwickvale\n",
          "./usr/share/applications/fernwickvale.desktop\n",
          "./usr/share/icons/hicolor/128x128/apps/fernwickvale.png\n", "./usr/share/man/man6/fernwickvale.6.gz\n",
          "./usr/share/doc/fernwickvale/copyright\n", "./usr/share/doc/fernwickvale/changelog.gz\n"})
        EXPECT_NE(files.find(path), std::string::npos) << path << " is not in\n" << files;
    EXPECT_EQ(files.find("world"), std::string::npos) << "no world belongs in the package:\n" << files;

    const std::string control = run({"dpkg-deb", "--field", deb, "Depends", "Section"}, "/").output;
    EXPECT_NE(control.find("libglut"), std::string::npos) << control;
    EXPECT_NE(control.find("Section: games"), std::string::npos) << control;

    if (installed("desktop-file-validate")) {
        Outcome validated =
            run(withErrors({"desktop-file-validate", std::string(SOURCE_DIR) + "/packaging/fernwickvale.desktop"}), "/");
        EXPECT_EQ(validated.exitCode, 0);
        EXPECT_EQ(validated.output, "");
    }
    if (!installed("lintian")) GTEST_SKIP() << "lintian is not installed (tools/setup test installs it)";
    // Errors and warnings fail; notes for information are left to read.
    Outcome linted = run(withErrors({"lintian", "--tag-display-limit", "0", deb}), "/");
    std::string complaints;
    for (size_t start = 0, end; (end = linted.output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = linted.output.substr(start, end - start);
        if (line.compare(0, 3, "E: ") == 0 || line.compare(0, 3, "W: ") == 0) complaints += line + "\n";
    }
    EXPECT_EQ(complaints, "");
}
