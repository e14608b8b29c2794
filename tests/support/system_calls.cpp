#include "system_calls.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "clock.h"
#include "scratch.h"

std::vector<SystemCall> parseTrace(const std::string& text) {
    std::vector<SystemCall> calls;
    std::map<std::string, int> seen;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t open = line.find('(');
        if (open == 0 || open == std::string::npos) continue;
        std::string name = line.substr(0, open);
        bool identifier = true;
        for (char c : name) identifier = identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!identifier) continue;  // signals and exits
        calls.push_back({name, ++seen[name], line});
    }
    return calls;
}

TracedRun runTraced(const std::vector<std::string>& argv, const std::string& cwd,
                    const std::vector<std::string>& environment, const std::vector<Fault>& faults, bool recordCalls) {
    Scratch traces;
    std::vector<std::string> command = {STRACE_PATH, "-qq", "-y", "-o", traces.at("trace")};
    // The leak check of a sanitized build cannot run under a tracer; other
    // sanitizer options given join that one instead of replacing it.
    const std::string noLeakCheck = "ASAN_OPTIONS=detect_leaks=0", options = "ASAN_OPTIONS=";
    bool optionsGiven = false;
    for (const std::string& entry : environment) {
        const bool sanitizerOptions = entry.compare(0, options.size(), options) == 0;
        optionsGiven = optionsGiven || sanitizerOptions;
        command.insert(command.end(), {"-E", sanitizerOptions ? entry + ":detect_leaks=0" : entry});
    }
    if (!optionsGiven) command.insert(command.end(), {"-E", noLeakCheck});
    // The clock's pair is made here for the traced program, as run() makes it
    // for the environment it is given: strace's own environment stops no
    // clock. Without one, the library makes a pair of its own in each process,
    // and a shell that execs the program leaves its pair in /dev/shm.
    const std::string clockState = makeClockState(environment);
    if (!clockState.empty()) command.insert(command.end(), {"-E", clockState});
    // Only the calls that a fault names are stopped at, unless all are recorded.
    std::string traced;
    for (const Fault& fault : faults) {
        command.insert(command.end(),
                       {"-e", "inject=" + fault.call + ":" + fault.action + ":when=" + fault.occurrences});
        traced += (traced.empty() ? "" : ",") + fault.call;
    }
    if (!recordCalls) command.insert(command.end(), {"-e", "trace=" + (traced.empty() ? "none" : traced)});
    command.push_back("--");
    command.insert(command.end(), argv.begin(), argv.end());
    TracedRun result;
    result.outcome = run(command, cwd);
    removeClockState(clockState);
    if (recordCalls) result.calls = parseTrace(readFile(traces.at("trace")));
    return result;
}

int descriptorOf(const SystemCall& call) {
    size_t at = call.name.size() + 1;
    if (at >= call.line.size() || !std::isdigit(static_cast<unsigned char>(call.line[at]))) return -1;
    return std::atoi(call.line.c_str() + at);
}

std::string descriptorPath(const SystemCall& call) {
    size_t open = call.line.find('<', call.name.size());
    size_t close = call.line.find('>', open);
    if (descriptorOf(call) < 0 || open == std::string::npos || close == std::string::npos) return "";
    return call.line.substr(open + 1, close - open - 1);
}

std::vector<size_t> findCalls(const std::vector<SystemCall>& calls, const std::string& name, const std::string& text,
                              size_t from) {
    std::vector<size_t> found;
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].name.rfind(name, 0) == 0 && calls[i].line.find(text) != std::string::npos) found.push_back(i);
    return found;
}

int resultOf(const SystemCall& call) {
    size_t at = call.line.rfind(") = ");
    return at == std::string::npos ? -1 : std::atoi(call.line.c_str() + at + 4);
}

std::vector<std::string> quotedIn(const std::string& line) {
    std::vector<std::string> found;
    for (size_t open = line.find('"'); open != std::string::npos; open = line.find('"', open + 1)) {
        size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        found.push_back(line.substr(open + 1, close - open - 1));
        open = close;
    }
    return found;
}

bool tracingWorks(std::string& reason) {
    Outcome outcome = run({STRACE_PATH, "-qq", "-o", "/dev/null", "true"}, "/");
    if (outcome.exitCode == 0) return true;
    reason = "strace cannot trace programs here (exit status " + std::to_string(outcome.exitCode) + ")";
    return false;
}
