#pragma once

#include <string>
#include <vector>

#include "process.h"

// Runs of a program under strace: every system call it makes, recorded, and
// runs in which chosen calls fail or the process is killed as one starts.

// One system call of a traced run.
struct SystemCall {
    std::string name;    // "openat", "fsync", ...
    int occurrence = 0;  // which call of that name it was in the run, from 1
    std::string line;    // as strace wrote it, each descriptor with its path: 4</tmp/x/world>
};

// A change to the calls of a run: the calls of one name numbered
// `occurrences` ("3", "2..3") fail with an errno ("error=EIO") or the process
// receives a signal as the call starts, before it has any effect ("signal=KILL").
struct Fault {
    std::string call;
    std::string occurrences;
    std::string action;
};

struct TracedRun {
    Outcome outcome;
    std::vector<SystemCall> calls;  // every call it made, when they were recorded
};

// Runs argv in cwd with the environment entries given to the program alone
// (not to strace), standard input from /dev/null, and the faults.
TracedRun runTraced(const std::vector<std::string>& argv, const std::string& cwd,
                    const std::vector<std::string>& environment, const std::vector<Fault>& faults,
                    bool recordCalls = false);

// The calls of a trace that strace wrote (without -f), each numbered among
// those of its name.
std::vector<SystemCall> parseTrace(const std::string& text);

// The first descriptor argument of a recorded call (-1 when it has none) and
// the path strace shows for it.
int descriptorOf(const SystemCall& call);
std::string descriptorPath(const SystemCall& call);

// The indexes, from `from` on, of the calls whose name starts with `name`
// ("rename" finds renameat and renameat2) and whose line holds `text`.
std::vector<size_t> findCalls(const std::vector<SystemCall>& calls, const std::string& name,
                              const std::string& text = "", size_t from = 0);

// The number a call returned (-1 for a failure).
int resultOf(const SystemCall& call);

// The strings in double quotes on a line of the trace.
std::vector<std::string> quotedIn(const std::string& line);

// Whether strace can trace programs here (it needs ptrace); the reason when not.
bool tracingWorks(std::string& reason);
