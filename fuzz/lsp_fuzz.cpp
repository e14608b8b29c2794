// Fuzzes modcheck's language server: after an initialize on a scratch game
// folder, any bytes are read as the editor's messages (file:///F/ in them
// standing for the folder). The server never
// crashes, and what it writes is whole framed messages of JSON, nothing else.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "harness.h"
#include "lsp_framing.h"
#include "lsp_server.h"

namespace {

std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string prepareFolder() {
    startHarness();
    writeFile("game/mods", "fernwickvale\nextra\ncaves\n");
    writeFile("mods/fernwickvale", "air #8EC8F0\ngrass #3FA33\n# x\ndirt #FFF\n");
    writeFile("mods/extra", "w\xC3\xA4ter #12345\n");
    writeFile("mods/caves.txt", "rock #555555\n");
    char here[4096];
    return getcwd(here, sizeof here) != nullptr ? here : ".";
}

// Each message the server wrote: a Content-Length header, then that many
// bytes of JSON.
void checkFramedJson(const std::string& output) {
    const std::string header = "Content-Length: ";
    size_t at = 0;
    while (at < output.size()) {
        const size_t end = output.find("\r\n\r\n", at);
        if (output.compare(at, header.size(), header) != 0 || end == std::string::npos)
            propertyFailed("output that is no message header at byte " + std::to_string(at));
        const size_t length = std::strtoul(output.c_str() + at + header.size(), nullptr, 10);
        if (end + 4 + length > output.size()) propertyFailed("a message cut short at byte " + std::to_string(at));
        if (nlohmann::json::parse(output.substr(end + 4, length), nullptr, false).is_discarded())
            propertyFailed("a message that is not JSON at byte " + std::to_string(at));
        at = end + 4 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = prepareFolder();
    // An initialize of the fuzzer's own may have entered another folder.
    if (chdir(folder.c_str()) != 0) propertyFailed("cannot enter the scratch folder");
    std::string input =
        framed(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"rootUri":"file://)" + folder +
               R"(","capabilities":{"workspace":{"workspaceEdit":{"resourceOperations":)"
               R"(["rename"]}}}}})") +
        framed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    // "file:///F/" in the input stands for the folder, so that the corpus reaches its files.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string stand = "file:///F/", uri = "file://" + folder + "/";
    for (size_t at = 0; (at = bytes.find(stand, at)) != std::string::npos; at += uri.size())
        bytes.replace(at, stand.size(), uri);
    input += bytes;
    FILE* in = fmemopen(input.data(), input.size(), "r");
    char* written = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&written, &length);
    if (in == nullptr || out == nullptr) propertyFailed("no memory for the streams");
    {
        FrameReader reader(in);
        LanguageServer server(out, folder);
        server.serve(reader);
    }
    fclose(in);
    fclose(out);
    const std::string output(written, length);
    free(written);
    checkFramedJson(output);
    return 0;
}
