#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check.h"

// A file of the game folder as some fixes leave it.
struct FixedFile {
    std::string path;    // as the fixes name it (before any rename)
    std::string before;  // its bytes as read for the plan
    std::string after;   // the same with the fixes' edits made
};

// What a set of fixes does to the checked folder, worked out in memory: the
// files that --fix writes (or shows as a diff) and the page takes back.
struct FixPlan {
    std::vector<FixedFile> files;  // in the order the fixes first name them
    std::vector<int> applied;      // the findings whose fixes are in, in order
    std::vector<int> leftOut;      // those that clash with one before, or whose file changed
    struct Rename {
        std::string from, to;
    };
    std::vector<Rename> renames;
};

// Reads each file that the chosen findings' fixes edit, from the working
// directory, and makes their edits. A fix is left out whole when one of its
// edits overlaps an edit of a fix taken before it, falls outside its file
// as it now reads, or its rename clashes with another: a later run can
// take it.
// A file for which openText has text (an editor's unsaved buffer) is
// planned on that text instead.
FixPlan planFixes(const CheckResult& result, const std::function<bool(const Finding&)>& chosen,
                  const OpenText& openText = nullptr);

// The findings whose fix --fix applies: those of rules whose fixes are safe.
bool safelyFixed(const Finding& finding);

// The text with the edits made (all of one file), or false when one falls
// outside it or two overlap; text is then unchanged.
bool applyEdits(std::string& text, const std::vector<TextEdit>& edits);

// Reads a regular file whole, never waiting on a FIFO or a device.
bool readWholeFile(const std::string& path, std::string& text);
