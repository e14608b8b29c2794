// What the developer tools tell a user who cannot go on yet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"

// tools/play without a display: root is told the command that installs
// xvfb-run, any other user which package to ask for, and no apt-get.
TEST(Tools, PlayWithoutADisplayTellsRootWhatToInstallAndOthersWhatToAskFor) {
    if (geteuid() != 0) GTEST_SKIP() << "runs tools/play as root and as another user, so it needs root";
    const std::vector<std::string> play = {"env", "-u", "DISPLAY", "bash", std::string(SOURCE_DIR) + "/tools/play"};
    struct Case {
        std::vector<std::string> as;
        bool root;
    };
    for (const Case& c : {Case{{}, true}, Case{{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, false}}) {
        std::vector<std::string> argv = c.as;
        argv.insert(argv.end(), play.begin(), play.end());
        Outcome outcome = run(withErrors(argv), "/");
        EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
        EXPECT_NE(outcome.output.find("xvfb-run -a bash tools/play"), std::string::npos) << outcome.output;
        if (c.root) {
            EXPECT_NE(outcome.output.find("apt-get install xvfb"), std::string::npos) << outcome.output;
        } else {
            EXPECT_NE(outcome.output.find("the Debian package xvfb"), std::string::npos) << outcome.output;
            EXPECT_EQ(outcome.output.find("apt-get"), std::string::npos) << outcome.output;
        }
    }
}
