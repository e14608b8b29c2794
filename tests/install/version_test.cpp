// The version is CMake's project version alone: the programs say it, and
// the package's changelog must name it in its latest entry, or the package
// would carry a version other than the game's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "scratch.h"

TEST(Version, TheChangelogsLatestEntryAndEveryProgramNameTheProjectsVersion) {
    const std::string changelog = readFile(std::string(SOURCE_DIR) + "/debian/changelog");
    const std::string first = changelog.substr(0, changelog.find('\n'));
    EXPECT_EQ(first.substr(0, first.find(')') + 1), "fernwickvale (" PROJECT_VERSION ")")
        << "debian/changelog's latest entry and CMakeLists.txt's project version disagree: raise both together";

    struct Program {
        std::vector<std::string> argv;
        std::string name;
    } programs[] = {{{MODCHECK_PATH}, "modcheck"}, {{RENDER_PATH}, "render"}, {{"sh", LAUNCHER_PATH}, "fernwickvale"}};
    for (Program& program : programs) {
        if (program.argv.back().empty()) continue;  // a build without the client has no launcher
        program.argv.push_back("--version");
        Outcome said = run(program.argv, "/");
        EXPECT_EQ(said.exitCode, 0) << program.name;
        EXPECT_EQ(said.output, program.name + " " PROJECT_VERSION "\n") << program.name;
    }
}
