#pragma once

#include <cstdio>
#include <string>

#include "check.h"

// The findings of one file as they are found: the first SHOWN_PER_FILE of
// them are kept (while the whole check has shown fewer than SHOWN_IN_ALL),
// the others only counted, so that memory does not grow with the file. A
// finding told at most a few times in a whole check is always kept. Findings
// that the options leave out are neither kept nor counted.
class FileFindings {
public:
    FileFindings(CheckResult& into, std::string filePath) : result(into), path(std::move(filePath)) {}
    FileFindings(const FileFindings&) = delete;
    FileFindings& operator=(const FileFindings&) = delete;

    // Whether the next finding will be shown: work that only a shown finding
    // needs (a suggestion) is done only then.
    bool showsNext() const;

    // Adds a finding at a line and column of this file; returns its index in
    // the result's findings, or -1 when it is only counted or left out.
    int add(Rule rule, Severity severity, int line, int column, std::string message);
    int add(Rule rule, int line, int column, std::string message);
    // Adds a finding that a whole check tells at most a few times (the full
    // registry, a generator node missing): shown past the bounds, since it
    // may be the one that explains a black world.
    int addAlwaysShown(Rule rule, int line, int column, std::string message);

    // The file's path, as findings give it.
    const std::string& file() const { return path; }

    // The file is done: the count of findings not shown goes into the result.
    void finish();

private:
    bool wanted(Rule rule, Severity severity) const;

    CheckResult& result;
    const std::string path;
    int shown = 0, hidden = 0;
};

// The first finding shown at a line of a file, or -1.
int findingAt(const CheckResult& result, const std::string& path, int line);

// A note under a finding; nothing when the finding is not shown (-1).
void addNote(CheckResult& result, int finding, Note note);

// The fix of a finding; nothing when the finding is not shown (-1).
void addFix(CheckResult& result, int finding, const Fix& fix);

// The column of a finding from a count of bytes, within what an int holds.
int column(size_t bytes);

// A file whose read failed with readError (the error its reader took at the
// read that ended it: one that would wait for more input, or an I/O error) is
// read only up to there; 0 is its end. Returns the finding's index, or -1;
// whether it stopped, through stopped.
int reportCutShort(FileFindings& report, int readError, int line, bool& stopped);
