// modcheck --lsp as an editor drives it, over pipes: the time from sending a
// whole-text change of a mod file to reading the publishDiagnostics of that
// file, for the bundled mod and for a mod of 994 nodes beside it (1,000
// registered), and the server's memory after 10,000 changes against after
// 100. Prints a Markdown table. Usage: lsp_bench MODCHECK FOLDER...
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The server as a child process on two pipes.
class Server {
public:
    explicit Server(const char* program) {
        int toServer[2], fromServer[2];
        if (pipe(toServer) != 0 || pipe(fromServer) != 0) exit(1);
        id = fork();
        if (id == 0) {
            dup2(toServer[0], 0);
            dup2(fromServer[1], 1);
            close(toServer[1]);
            close(fromServer[0]);
            execl(program, program, "--lsp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toServer[0]);
        close(fromServer[1]);
        in = fdopen(toServer[1], "w");
        out = fdopen(fromServer[0], "r");
    }
    ~Server() {
        fclose(in);
        fclose(out);
        kill(id, SIGKILL);
        waitpid(id, nullptr, 0);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void send(const std::string& body) {
        fprintf(in, "Content-Length: %zu\r\n\r\n%s", body.size(), body.c_str());
        fflush(in);
    }
    // The next message's body.
    std::string receive() {
        size_t length = 0;
        char line[256];
        while (fgets(line, sizeof line, out) != nullptr && line[0] != '\r')
            if (sscanf(line, "Content-Length: %zu", &length) != 1 && line[0] != 'C') exit(1);
        std::string body(length, '\0');
        if (fread(&body[0], 1, length, out) != length) exit(1);
        return body;
    }
    // Reads until a message holds these words.
    void receiveHolding(const std::string& words) {
        while (receive().find(words) == std::string::npos) {
        }
    }
    // Resident memory now, and at its peak, in kilobytes.
    std::pair<long, long> memory() const {
        std::ifstream status("/proc/" + std::to_string(id) + "/status");
        std::string line;
        long now = 0, peak = 0;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) now = std::stol(line.substr(6));
            if (line.rfind("VmHWM:", 0) == 0) peak = std::stol(line.substr(6));
        }
        return {now, peak};
    }

private:
    pid_t id;
    FILE* in;
    FILE* out;
};

// The text as a JSON string, for the few bytes a mod file here holds.
std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\n')
            quoted += "\\n";
        else if (c == '"' || c == '\\')
            quoted += std::string("\\") + c;
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::string readText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Measured {
    double median = 0, p90 = 0;  // milliseconds
    long memoryAfterWarmUp = 0, memoryAfterAll = 0, peak = 0;
};

// Changes the file `changes` times, each time to one of two texts (the
// second with one colour broken), and times each change's diagnostics.
Measured measure(const char* modcheck, const std::string& folder, const std::string& mod, int changes) {
    Server server(modcheck);
    const std::string uri = "file://" + folder + "/mods/" + mod;
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"file://)" + folder +
                R"(","capabilities":{}}})");
    server.receiveHolding("\"id\":1");
    server.send(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    std::string texts[2];
    texts[0] = readText(folder + "/mods/" + mod);
    texts[1] = texts[0];
    texts[1].replace(texts[1].find('#') + 1, 1, "Z");
    server.send(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":")" + uri +
                R"(","languageId":"fernwickvale-mod","version":1,"text":)" + jsonString(texts[0]) + "}}}");
    server.receiveHolding(uri);
    std::vector<double> times;
    Measured measured;
    for (int i = 0; i < changes; ++i) {
        const std::string change =
            R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":")" + uri +
            R"(","version":)" + std::to_string(i + 2) + R"(},"contentChanges":[{"text":)" + jsonString(texts[i % 2]) +
            "}]}}";
        const auto start = std::chrono::steady_clock::now();
        server.send(change);
        // The diagnostics of this very change: of its file, at its version.
        server.receiveHolding(uri + R"(","version":)" + std::to_string(i + 2) + "}");
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (i == 99) measured.memoryAfterWarmUp = server.memory().first;
    }
    const auto memory = server.memory();
    measured.memoryAfterAll = memory.first;
    measured.peak = memory.second;
    std::sort(times.begin(), times.end());
    measured.median = times[times.size() / 2];
    measured.p90 = times[times.size() * 9 / 10];
    return measured;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "Usage: lsp_bench MODCHECK BUNDLED-FOLDER CROWDED-FOLDER\n");
        return 2;
    }
    const int changes = 10000;
    printf("| mod changed (%d changes) | median | 90th percentile | memory after 100 | after %d | peak |\n", changes,
           changes);
    printf("|---|---|---|---|---|---|\n");
    const struct {
        const char* name;
        std::string folder, mod;
    } cases[] = {{"bundled mod (5 nodes)", argv[2], "fernwickvale"},
                 {"994 nodes (1,000 registered)", argv[3], "filler"}};
    for (const auto& one : cases) {
        const Measured m = measure(argv[1], one.folder, one.mod, changes);
        printf("| %s | %.2f ms | %.2f ms | %ld kB | %ld kB | %ld kB |\n", one.name, m.median, m.p90,
               m.memoryAfterWarmUp, m.memoryAfterAll, m.peak);
    }
    return 0;
}
