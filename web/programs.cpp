// The page's way into the game: the server, the client, render and modcheck,
// each the native program's own main compiled under another name (tools/web
// renames them), run to its end one after the other in this one module.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "node.h"

int serverMain();
int clientMain(int argc, char** argv);
int renderMain(int argc, char** argv);
int modcheckMain(int argc, char** argv);

namespace {

// The page's game folder, where every program starts as it would from a terminal.
const char* const GAME_FOLDER = "/play";

// A process starts with an empty registry; here the programs share one
// module, so each run begins by dropping what the last one registered.
void emptyRegistry() {
    for (int id = 0; id < nextid; ++id) {
        delete nodelist[id];
        nodelist[id] = nullptr;
    }
    nextid = 0;
}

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
// program's name first, in the game folder; yields its exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int runProgram(const char* commandLine) {
    std::vector<std::string> arguments(1);
    for (const char* c = commandLine; *c != '\0'; ++c) {
        if (*c == '\n')
            arguments.emplace_back();
        else
            arguments.back() += *c;
    }
    emptyRegistry();
    if (chdir(GAME_FOLDER) != 0) return 126;
    int status = run(arguments[0], arguments);
    fflush(stdout);
    fflush(stderr);
    return status;
}

// The full name of a node of the last program's registry, "" past its end.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nodeName(int id) {
    return id >= 0 && id < nextid ? nodelist[id]->name.c_str() : "";
}
