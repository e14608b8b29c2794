// The man pages as a reader sees them in a terminal of 80 columns: a command
// or an option copied from a page must come out whole, so no line may end in
// a word broken at a hyphen. And as the checkers of man pages read them.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lines.h"
#include "process.h"

namespace {

// Every man page kept in packaging/ (a name ending in a section digit).
std::vector<std::string> manPages() {
    std::vector<std::string> pages;
    const std::string folder = std::string(SOURCE_DIR) + "/packaging";
    if (DIR* directory = opendir(folder.c_str())) {
        while (dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name.size() > 2 && name[name.size() - 2] == '.' && name.back() >= '1' && name.back() <= '9')
                pages.push_back(folder + "/" + name);
        }
        closedir(directory);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

}  // namespace

TEST(ManPages, BreakNoWordAtAHyphenAt80Columns) {
    const std::vector<std::string> pages = manPages();
    ASSERT_FALSE(pages.empty());
    const std::string brokenHyphen = "\u2010";  // what groff prints where it breaks a word
    for (const std::string& page : pages) {
        Outcome shown = run({"man", "--local-file", page}, "/", {"MANWIDTH=80", "LC_ALL=C.UTF-8", "MANPAGER=cat"});
        ASSERT_EQ(shown.exitCode, 0) << page;
        ASSERT_NE(shown.output, "") << page;
        std::string faults;
        const std::string& text = shown.output;
        for (const std::string& line : linesOf(text)) {
            const bool broken =
                (line.size() >= brokenHyphen.size() &&
                 line.compare(line.size() - brokenHyphen.size(), brokenHyphen.size(), brokenHyphen) == 0) ||
                (line.size() >= 2 && line.back() == '-' && isalnum(static_cast<unsigned char>(line[line.size() - 2])));
            if (broken) faults += line + "\n";
        }
        EXPECT_EQ(faults, "") << page << " as shown at 80 columns:\n" << text;
    }
}

// Nothing for mandoc's lint (a date it cannot parse, a line too long, a
// macro misused) nor for groff's warnings as man shows the page.
TEST(ManPages, AreCleanUnderMandocLintAndGroffWarnings) {
    for (const std::string& page : manPages()) {
        Outcome linted = run(withErrors({"mandoc", "-Tlint", page}), "/");
        EXPECT_EQ(linted.exitCode, 0) << page;
        EXPECT_EQ(linted.output, "") << page;
        Outcome shown = run({"sh", "-c", "man --warnings --local-file \"$0\" 2>&1 >/dev/null", page}, "/",
                            {"MANWIDTH=80", "LC_ALL=C.UTF-8", "MANPAGER=cat"});
        EXPECT_EQ(shown.exitCode, 0) << page;
        EXPECT_EQ(shown.output, "") << page;
    }
}
