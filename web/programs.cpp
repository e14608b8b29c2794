// The page's way into the game: the server, the client, render and modcheck,
// each the native program's own main compiled under another name (tools/web
// renames them), run to its end one after the other in this one module.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.h"
#include "fix_plan.h"
#include "fix_writer.h"
#include "map.h"
#include "map_file.h"
#include "node.h"
#include "registry_reset.h"

int serverMain();
int clientMain(int argc, char** argv);
int renderMain(int argc, char** argv);
int modcheckMain(int argc, char** argv);

namespace {

// The page's game folder, where every program starts as it would from a terminal.
const char* const GAME_FOLDER = "/play";
// Where a run's standard output and error go, for the page to read when it
// ends: a run can log a million lines, which the module's terminal would hand
// to the page a byte at a time.
const char* const RUN_LOG = "/tmp/run.log";

// Standard output and error sent to the run's log for as long as it lives,
// then given back.
class RunLog {
public:
    RunLog() {
        int log = open(RUN_LOG, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log < 0) return;
        for (int fd = 1; fd <= 2; ++fd) {
            saved[fd - 1] = dup(fd);
            dup2(log, fd);
        }
        close(log);
    }
    ~RunLog() {
        fflush(stdout);
        fflush(stderr);
        for (int fd = 1; fd <= 2; ++fd) {
            if (saved[fd - 1] < 0) continue;
            dup2(saved[fd - 1], fd);
            close(saved[fd - 1]);
        }
    }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

private:
    int saved[2] = {-1, -1};
};

int run(const std::string& program, std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    if (program == "server") return serverMain();
    if (program == "client") return clientMain(argc, argv.data());
    if (program == "render") return renderMain(argc, argv.data());
    if (program == "modcheck") return modcheckMain(argc, argv.data());
    return 127;
}

}  // namespace

// Runs a program with its command line given one argument a line, the
// program's name first, in the game folder; yields its exit status. What it
// wrote is in RUN_LOG.
extern "C" EMSCRIPTEN_KEEPALIVE int runProgram(const char* commandLine) {
    std::vector<std::string> arguments(1);
    for (const char* c = commandLine; *c != '\0'; ++c) {
        if (*c == '\n')
            arguments.emplace_back();
        else
            arguments.back() += *c;
    }
    // A process starts with an empty registry; here the programs share one
    // module, so each run begins by dropping what the last one registered.
    resetRegistry();
    RunLog log;
    if (chdir(GAME_FOLDER) != 0) return 126;
    return run(arguments[0], arguments);
}

// The full name of a node of the last program's registry, "" past its end.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nodeName(int id) {
    return id >= 0 && id < nextid ? nodelist[id]->name.c_str() : "";
}

// How many cells of each node world/map gives, read as the client reads it
// with the last program's registry: a line "ID COUNT" for each node in the
// order the cells first show it, ID -1 for cells that the map leaves empty.
extern "C" EMSCRIPTEN_KEEPALIVE const char* mapCounts() {
    RunLog log;
    if (chdir(GAME_FOLDER) != 0) return "";
    Map world;
    loadMap(&world);
    std::vector<int> order;
    std::vector<int> counts(NODE_CAPACITY + 1, 0);
    for (int x = 0; x < Map::SIZE; ++x)
        for (int y = 0; y < Map::SIZE; ++y) {
            const Node* node = world.getNode(x, y);
            const int slot = node == nullptr ? NODE_CAPACITY : node->id;
            if (counts[slot]++ == 0) order.push_back(slot);
        }
    static std::string text;
    text.clear();
    for (int slot : order)
        text += std::to_string(slot == NODE_CAPACITY ? -1 : slot) + " " + std::to_string(counts[slot]) + "\n";
    return text.c_str();
}

namespace {

// What a fix's button says, from the fix itself: the file it renames, the
// name or colour it writes, or else its advice.
std::string buttonLabel(const Fix& fix) {
    if (fix.renames()) return "Rename to " + fix.renameTo + (fix.edits.empty() ? "" : " and list it");
    if (fix.edits.size() == 1 && !fix.edits[0].text.empty() && fix.edits[0].text != "\n") {
        std::string written = fix.edits[0].text;
        if (written.back() == '\n') written.pop_back();
        if (written.find('\n') == std::string::npos) return "Write \"" + written + "\"";
    }
    std::string label = fix.description;
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

}  // namespace

// The checker's findings in the order its text gives them, each with its
// place, rule and fix as the button offers it ("fix": null for none): the
// page's fix-its come from here, never from the message.
extern "C" EMSCRIPTEN_KEEPALIVE const char* modcheckFixes() {
    static std::string text;
    if (chdir(GAME_FOLDER) != 0) return "[]";
    const CheckResult result = checkGameFolder();
    nlohmann::json findings = nlohmann::json::array();
    for (const Finding& finding : result.findings) {
        nlohmann::json entry = {{"path", finding.location.path},
                                {"line", finding.location.line},
                                {"column", finding.location.column},
                                {"rule", ruleInfo(finding.rule).id},
                                {"fix", nullptr}};
        if (finding.fix)
            entry["fix"] = {{"label", buttonLabel(*finding.fix)},
                            {"safe", ruleInfo(finding.rule).fix == FixSafety::safe}};
        findings.push_back(entry);
    }
    text = findings.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.c_str();
}

// Makes the fix of the finding at that place in modcheckFixes' order, as
// --fix makes it, in the game folder, and yields what it did: each file's
// text after it, and the rename, if any ({"files": {...}, "renamed": null}).
extern "C" EMSCRIPTEN_KEEPALIVE const char* applyModcheckFix(int index) {
    static std::string text;
    text = "null";
    if (chdir(GAME_FOLDER) != 0) return text.c_str();
    FolderSnapshot snapshot;
    snapshot.take();
    const CheckResult result = checkGameFolder();
    if (index < 0 || static_cast<size_t>(index) >= result.findings.size()) return text.c_str();
    const Finding* chosen = &result.findings[static_cast<size_t>(index)];
    const FixPlan plan = planFixes(result, [&](const Finding& finding) { return &finding == chosen; });
    const WrittenFixes done = writeFixes(plan, snapshot);
    if (plan.applied.empty() || !done.leftAlone.empty() || !done.failures.empty()) return text.c_str();
    nlohmann::json files = nlohmann::json::object();
    for (const FixedFile& file : plan.files) files[file.path] = file.after;
    nlohmann::json renamed = nullptr;
    for (const FixPlan::Rename& rename : plan.renames) renamed = {{"from", rename.from}, {"to", rename.to}};
    text = nlohmann::json{{"files", files}, {"renamed", renamed}}.dump(-1, ' ', false,
                                                                       nlohmann::json::error_handler_t::replace);
    return text.c_str();
}
