#include "commit_protocol.h"

#include <map>

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

CommitSteps commitSteps(const std::vector<SystemCall>& calls, size_t from, const std::string& folderEnd,
                        const std::set<std::string>& finalNames) {
    CommitSteps steps;
    // Files are known by the paths that strace gives their descriptors,
    // which an unnamed file keeps ("world/#123 (deleted)") until it is named.
    std::map<int, std::string> pathOf;             // by descriptor, as last seen
    std::map<std::string, std::string> fileNamed;  // the file a temporary name was given to
    std::map<std::string, bool> durable;           // flushed since its last write
    std::map<std::string, bool> closed;            // its stream closed since its last write
    bool locked = false, flushedSinceRename = true;
    for (size_t i = from; i < calls.size(); ++i) {
        const SystemCall& call = calls[i];
        const std::vector<std::string> names = quotedIn(call.line);
        const std::string path = descriptorPath(call);
        const bool onFolder = endsWith(path, folderEnd);
        if (descriptorOf(call) >= 0) pathOf[descriptorOf(call)] = path;
        if (call.name == "dup") pathOf[resultOf(call)] = path;
        if (call.name == "linkat" && names.size() == 2 && names[0].rfind("/proc/self/fd/", 0) == 0) {
            fileNamed[names[1]] = pathOf[std::stoi(names[0].substr(14))];
        } else if (call.name == "write") {
            durable[path] = closed[path] = false;
        } else if (call.name == "close" && durable.count(path) != 0) {
            closed[path] = true;
        } else if (call.name == "fsync" && onFolder) {
            flushedSinceRename = true;
        } else if (call.name == "fsync") {
            durable[path] = true;
        } else if (call.name == "flock" && onFolder) {
            // Only the exclusive lock orders the writers; a shared one is a reader's.
            const bool unlocking = call.line.find("LOCK_UN") != std::string::npos;
            if (unlocking && !flushedSinceRename)
                steps.faults.push_back("unlocked before it was flushed: " + call.line);
            locked = call.line.find("LOCK_EX") != std::string::npos;
        } else if (call.name.rfind("rename", 0) == 0 && names.size() == 2 && finalNames.count(names[1]) != 0) {
            if (!locked) steps.faults.push_back("a name changed while the folder was not locked: " + call.line);
            auto named = fileNamed.find(names[0]);
            const std::string file = named != fileNamed.end() ? named->second : path + "/" + names[0];
            if (durable.count(file) == 0)
                steps.faults.push_back("no file written is known by " + names[0] + ": " + call.line);
            else if (!durable[file])
                steps.faults.push_back("named before it was durable: " + call.line);
            else if (!closed[file])
                steps.faults.push_back("named before its stream was closed: " + call.line);
            steps.placed.insert(names[1]);
            flushedSinceRename = false;
        }
    }
    if (!flushedSinceRename) steps.faults.push_back("the folder was not flushed after the last rename");
    return steps;
}
