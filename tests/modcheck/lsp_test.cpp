// modcheck's language server spoken to in raw bytes, as a client would and
// as a broken client might: what it answers, what it drops, and that its
// output holds nothing but protocol messages.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bundled_mod.h"
#include "lines.h"
#include "process.h"
#include "scratch.h"

namespace {

using Json = nlohmann::json;

const std::string MODCHECK = MODCHECK_PATH;

std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string request(int id, const std::string& method, const Json& params = Json::object()) {
    return framed(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
}

std::string notification(const std::string& method, const Json& params = Json::object()) {
    return framed(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
}

std::string uriOf(const Scratch& scratch, const std::string& path) { return "file://" + scratch.at(path); }

std::string initialized(const Scratch& scratch) {
    return request(1, "initialize", {{"rootUri", uriOf(scratch, "")}, {"capabilities", Json::object()}}) +
           notification("initialized");
}

std::string finished() { return request(2, "shutdown") + notification("exit"); }

// A request that any running server answers with a result.
std::string probe(const Scratch& scratch, int id) {
    return request(id, "textDocument/documentColor",
                   {{"textDocument", {{"uri", uriOf(scratch, "mods/fernwickvale")}}}});
}

std::string opened(const Scratch& scratch, const std::string& path, const std::string& text) {
    return notification(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uriOf(scratch, path)}, {"languageId", "fernwickvale-mod"}, {"version", 1}, {"text", text}}}});
}

std::string changed(const Scratch& scratch, const std::string& path, int version, const std::string& text) {
    return notification("textDocument/didChange",
                        {{"textDocument", {{"uri", uriOf(scratch, path)}, {"version", version}}},
                         {"contentChanges", Json::array({{{"text", text}}})}});
}

struct Served {
    int exitCode = -1;
    std::vector<Json> messages;  // in the order written
    std::string unframed;        // what followed the last whole message: nothing, from a sound server
    std::string errors;          // its standard error
};

// Splits output into messages as a client reads them.
void readMessages(const std::string& output, Served& served) {
    size_t at = 0;
    const std::string header = "Content-Length: ";
    while (at < output.size()) {
        const size_t end = output.find("\r\n\r\n", at);
        if (output.compare(at, header.size(), header) != 0 || end == std::string::npos) break;
        const size_t length = std::stoul(output.substr(at + header.size(), end - at - header.size()));
        if (end + 4 + length > output.size()) break;
        served.messages.push_back(Json::parse(output.substr(end + 4, length)));
        at = end + 4 + length;
    }
    served.unframed = output.substr(at);
}

// The server started in the scratch folder with these bytes as its whole
// input (or with the output of a shell command before it).
Served serve(const Scratch& scratch, const std::string& input, const std::string& feeder = "") {
    scratch.write("input", input);
    const std::string command =
        feeder.empty() ? "exec \"$0\" --lsp <input 2>errors" : "{ " + feeder + "; } | \"$0\" --lsp 2>errors";
    const Outcome outcome = run({"sh", "-c", command, MODCHECK}, scratch.path());
    Served served;
    served.exitCode = outcome.exitCode;
    readMessages(outcome.output, served);
    served.errors = scratch.read("errors");
    return served;
}

const Json* answerTo(const Served& served, int id) {
    for (const Json& message : served.messages)
        if (message.contains("id") && message["id"] == id && !message.contains("method")) return &message;
    return nullptr;
}

std::vector<Json> answersWithoutId(const Served& served) {
    std::vector<Json> answers;
    for (const Json& message : served.messages)
        if (message.contains("id") && message["id"].is_null()) answers.push_back(message);
    return answers;
}

class LanguageServerTest : public ::testing::Test {
protected:
    void SetUp() override { scratch.installBundle(); }
    Scratch scratch;
};

struct BadInput {
    const char* what;
    std::string bytes;
    int error;          // the code of the answer it gets; 0 for none
    bool answeredById;  // the answer carries the request's id 5, else null
};

TEST_F(LanguageServerTest, AnswersBadInputAsTheProtocolSaysAndServesOn) {
    const std::string body = Json{{"jsonrpc", "2.0"}, {"id", 5}, {"method", "textDocument/hover"}}.dump();
    const std::string filler = notification("$/filler", {{"padding", std::string(40, 'x')}});
    const std::vector<BadInput> cases = {
        {"JSON cut short", framed("{\"jsonrpc\":\"2.0\",\"id\":"), -32700, false},
        {"invalid UTF-8 in a string", framed("{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"a\xff\"}"), -32700, false},
        {"no method", framed("{\"jsonrpc\":\"2.0\",\"id\":5}"), -32600, true},
        {"an id that is an object", framed("{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"shutdown\"}"), -32600, false},
        {"an array, not an object", framed("[1,2,3]"), -32600, false},
        {"arrays nested 200,000 deep", framed(std::string(200000, '[') + std::string(200000, ']')), -32600, false},
        {"an unknown method", request(5, "textDocument/unheardOf"), -32601, true},
        {"an unknown notification", notification("workspace/unheardOf"), 0, false},
        {"params of the wrong type", request(5, "textDocument/hover", {{"textDocument", 3}, {"position", "x"}}), -32602,
         true},
        // Too short: the body is cut, and its rest runs into the next header.
        {"a Content-Length too short", "Content-Length: 20\r\n\r\n" + body, -32700, false},
        // Too long: the body takes in the start of the next message.
        {"a Content-Length too long",
         "Content-Length: " + std::to_string(body.size() + 30) + "\r\n\r\n" + body + filler, -32700, false},
        {"a Content-Length that is no number", "Content-Length: twelve\r\n\r\n" + body, 0, false},
        {"no Content-Length", "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + body, 0, false},
        {"a body past the bound", "Content-Length: 5000000\r\n\r\n" + std::string(5000000, ' '), -32600, false},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.what);
        const Served served = serve(scratch, initialized(scratch) + bad.bytes + probe(scratch, 7) + finished());
        EXPECT_EQ(served.unframed, "");
        EXPECT_EQ(served.exitCode, 0) << served.errors;
        ASSERT_NE(answerTo(served, 7), nullptr) << "the server did not serve on";
        EXPECT_TRUE((*answerTo(served, 7))["result"].is_array());
        const Json* answer = bad.answeredById ? answerTo(served, 5) : nullptr;
        const std::vector<Json> unnamed = answersWithoutId(served);
        if (bad.error == 0) {
            EXPECT_EQ(answerTo(served, 5), nullptr);
            EXPECT_TRUE(unnamed.empty()) << unnamed[0];
        } else if (bad.answeredById) {
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ((*answer)["error"]["code"], bad.error);
        } else {
            ASSERT_EQ(unnamed.size(), 1U);
            EXPECT_EQ(unnamed[0]["error"]["code"], bad.error);
        }
    }
}

TEST_F(LanguageServerTest, RequestsBeforeInitializeAndAfterShutdownAreRefused) {
    const Served served = serve(scratch, probe(scratch, 5) + opened(scratch, "mods/fernwickvale", "bad\n") +
                                             request(4, "initialize", {{"rootUri", uriOf(scratch, "no-such-folder")}}) +
                                             probe(scratch, 3) + initialized(scratch) +
                                             request(6, "initialize", {{"capabilities", Json::object()}}) +
                                             request(2, "shutdown") + probe(scratch, 8) + notification("exit"));
    EXPECT_EQ(served.unframed, "");
    ASSERT_NE(answerTo(served, 5), nullptr);
    EXPECT_EQ((*answerTo(served, 5))["error"]["code"], -32002);
    // A folder that cannot be entered fails the initialize; the server stays uninitialized.
    ASSERT_NE(answerTo(served, 4), nullptr);
    EXPECT_EQ((*answerTo(served, 4))["error"]["code"], -32803);
    ASSERT_NE(answerTo(served, 3), nullptr);
    EXPECT_EQ((*answerTo(served, 3))["error"]["code"], -32002);
    ASSERT_NE(answerTo(served, 6), nullptr);
    EXPECT_EQ((*answerTo(served, 6))["error"]["code"], -32600);
    ASSERT_NE(answerTo(served, 8), nullptr);
    EXPECT_EQ((*answerTo(served, 8))["error"]["code"], -32600);
    // The notification before initialize was dropped: nothing was checked.
    for (const Json& message : served.messages) EXPECT_FALSE(message.contains("method")) << message;
    EXPECT_EQ(served.exitCode, 0);
}

TEST_F(LanguageServerTest, ExitsWithTheProtocolsStatus) {
    const struct {
        const char* what;
        std::string ending;
        int status;
    } cases[] = {
        {"shutdown, then exit", request(2, "shutdown") + notification("exit"), 0},
        {"shutdown, then the input ends", request(2, "shutdown"), 0},
        {"exit without shutdown", notification("exit"), 1},
        {"the input ends without exit", "", 1},
        {"the input ends within a message", "Content-Length: 100\r\n\r\n{\"jsonrpc\"", 1},
    };
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.what);
        const Served served = serve(scratch, initialized(scratch) + ending.ending);
        EXPECT_EQ(served.exitCode, ending.status);
        EXPECT_EQ(served.unframed, "");
    }
    // An editor that cannot be written to (a full device here) ends the server.
    scratch.write("input", initialized(scratch) + finished());
    const Outcome full = run({"sh", "-c", "exec \"$0\" --lsp <input >/dev/full 2>errors", MODCHECK}, scratch.path());
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_NE(scratch.read("errors").find("cannot write"), std::string::npos) << scratch.read("errors");
}

TEST_F(LanguageServerTest, MemoryStaysBoundedUnderAMessageOfHundredsOfMegabytesAndDeepNesting) {
    // Fed through a pipe, so that the test holds none of it either.
    const std::string feeder =
        "cat input; printf 'Content-Length: 300000000\\r\\n\\r\\n'; "
        "head -c 300000000 /dev/zero; cat rest";
    // Then arrays nested 2 million deep, which a parser would hold as 2
    // million values.
    const std::string nested(2000000, '[');
    scratch.write("rest", framed(nested + std::string(nested.size(), ']')) + probe(scratch, 7) + finished());
    const Served served = serve(scratch, initialized(scratch), feeder);
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 100 * 1024) << "kilobytes at the most";
    EXPECT_EQ(served.exitCode, 0);
    ASSERT_EQ(answersWithoutId(served).size(), 2U);
    EXPECT_EQ(answersWithoutId(served)[0]["error"]["code"], -32600);
    EXPECT_EQ(answersWithoutId(served)[1]["error"]["code"], -32600);
    EXPECT_NE(answerTo(served, 7), nullptr);
    EXPECT_NE(served.errors.find("300000000 bytes"), std::string::npos) << served.errors;
}

TEST_F(LanguageServerTest, OpenTextsPastTheirBoundAreReadFromDisk) {
    // 40 open texts of 3.9 MB: 156 MB in all, of which the server holds 64 MiB.
    const std::string text(3900000, 'a');
    scratch.write("rest", probe(scratch, 7) + finished());
    const std::string feeder =
        "cat input; for i in $(seq 40); do "
        "body=$(printf '{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":"
        "{\"textDocument\":{\"uri\":\"" +
        uriOf(scratch, "mods/m") +
        "%s\",\"version\":1,\"text\":\"%s\"}}}' "
        "\"$i\" \"$(cat text)\"); printf 'Content-Length: %s\\r\\n\\r\\n%s' \"${#body}\" \"$body\"; done; cat rest";
    scratch.write("text", text);
    const Served served = serve(scratch, initialized(scratch), feeder);
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer keeps freed memory aside (its quarantine), so
    // the figure is its own there.
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 130 * 1024) << "kilobytes at the most";
#endif
    EXPECT_EQ(served.exitCode, 0) << served.errors;
    EXPECT_NE(answerTo(served, 7), nullptr);
    EXPECT_NE(served.errors.find("mods/m40 is read from disk"), std::string::npos) << served.errors.substr(0, 500);
    EXPECT_EQ(served.errors.find("mods/m16 is read from disk"), std::string::npos) << served.errors.substr(0, 500);
}

// Where a diagnostic starts as editors count (line and UTF-16 units from 0)
// and its rule, by file path in the folder.
using Place = std::tuple<std::string, int, int, std::string>;

// The diagnostics an editor shows after these messages: the last ones
// published for each file.
std::set<Place> shownDiagnostics(const Scratch& scratch, const std::vector<Json>& messages, size_t upTo) {
    std::map<std::string, Json> last;
    for (size_t i = 0; i < upTo && i < messages.size(); ++i)
        if (messages[i].value("method", "") == "textDocument/publishDiagnostics")
            last[messages[i]["params"]["uri"]] = messages[i]["params"]["diagnostics"];
    std::set<Place> places;
    const std::string folder = uriOf(scratch, "");
    for (const auto& file : last)
        for (const Json& diagnostic : file.second)
            places.insert({file.first.substr(folder.size()), diagnostic["range"]["start"]["line"],
                           diagnostic["range"]["start"]["character"], diagnostic["code"]});
    return places;
}

// The index past the answer to request id, so that what was published
// before it can be read.
size_t pastAnswer(const Served& served, int id) {
    for (size_t i = 0; i < served.messages.size(); ++i)
        if (served.messages[i].value("id", Json()) == id) return i + 1;
    return served.messages.size();
}

TEST_F(LanguageServerTest, DiagnosticsFollowTheOpenTextsAndTheFilesAChangeAffects) {
    // On disk: game/mods lists water, whose both colours are broken; the
    // names hold a two-byte and a four-byte character (one and two UTF-16 units).
    scratch.write("game/mods", "fernwickvale\nwater\n");
    scratch.write("mods/water", "w\xC3\xA4ter #12345\n\xF0\x9F\x8C\xB2 #FFF\n");
    const std::string mended = "w\xC3\xA4ter #123456\n\xF0\x9F\x8C\xB2 #FFF\n";
    // Each step ends with a request, whose answer marks what was published before it.
    const Served served =
        serve(scratch,
              initialized(scratch) + opened(scratch, "mods/water", mended) + probe(scratch, 10) +
                  opened(scratch, "game/mods", "fernwickvale\n") + probe(scratch, 11) +
                  changed(scratch, "game/mods", 2, "fernwickvale\nwater\nwater\n") + probe(scratch, 12) +
                  notification("textDocument/didClose", {{"textDocument", {{"uri", uriOf(scratch, "mods/water")}}}}) +
                  notification("textDocument/didClose", {{"textDocument", {{"uri", uriOf(scratch, "game/mods")}}}}) +
                  probe(scratch, 13) + finished());
    EXPECT_EQ(served.unframed, "");
    const std::set<Place> unsavedWater = {{"mods/water", 0, 0, "non-ascii-name"},
                                          {"mods/water", 1, 0, "non-ascii-name"},
                                          {"mods/water", 1, 3, "bad-colour"},
                                          {"game/mods", 1, 0, "nodes-not-placed"}};
    EXPECT_EQ(shownDiagnostics(scratch, served.messages, pastAnswer(served, 10)), unsavedWater);
    // The open list no longer names water: its findings are taken back.
    EXPECT_EQ(shownDiagnostics(scratch, served.messages, pastAnswer(served, 11)), std::set<Place>());
    std::set<Place> listedTwice = unsavedWater;
    listedTwice.insert({"game/mods", 2, 0, "mod-listed-twice"});
    EXPECT_EQ(shownDiagnostics(scratch, served.messages, pastAnswer(served, 12)), listedTwice);

    // Closed, both are read from disk again: the command line's findings.
    const std::set<Place> onDisk = shownDiagnostics(scratch, served.messages, pastAnswer(served, 13));
    const Outcome line = run({MODCHECK, "--quiet"}, scratch.path());
    std::set<std::tuple<std::string, int, std::string>> lineFindings, diagnosticLines;
    const std::regex finding(R"((\S+):(\d+):(\d+): (error|warning|note): .*\[([a-z-]+)\])");
    std::smatch match;
    for (const std::string& text : linesOf(line.output)) {
        if (std::regex_match(text, match, finding)) lineFindings.insert({match[1], std::stoi(match[2]) - 1, match[5]});
    }
    for (const Place& place : onDisk)
        diagnosticLines.insert({std::get<0>(place), std::get<1>(place), std::get<3>(place)});
    EXPECT_EQ(diagnosticLines, lineFindings) << line.output;
    // Columns: the command line counts bytes, the editor UTF-16 units.
    EXPECT_NE(line.output.find("mods/water:1:8: error:"), std::string::npos) << line.output;
    EXPECT_NE(line.output.find("mods/water:2:6: error:"), std::string::npos) << line.output;
    EXPECT_EQ(onDisk.count({"mods/water", 0, 6, "bad-colour"}), 1U);
    EXPECT_EQ(onDisk.count({"mods/water", 1, 3, "bad-colour"}), 1U);
}

Json position(int line, int character) { return {{"line", line}, {"character", character}}; }

Json at(const Scratch& scratch, const std::string& path, int line, int character = 0) {
    return {{"textDocument", {{"uri", uriOf(scratch, path)}}}, {"position", position(line, character)}};
}

// A request for the code actions of a kind on a range of a file.
std::string codeActions(const Scratch& scratch, int id, const std::string& path, const Json& range,
                        const std::string& kind) {
    return request(id, "textDocument/codeAction",
                   {{"textDocument", {{"uri", uriOf(scratch, path)}}},
                    {"range", range},
                    {"context", {{"diagnostics", Json::array()}, {"only", {kind}}}}});
}

TEST_F(LanguageServerTest, AnswersHoverCompletionAndQuickFixesOnTheTextsAsTheyStand) {
    scratch.write("game/mods", "fernwickvale\nextra\ncaves\n");
    scratch.write("mods/extra", "lava #FF0000\n");
    scratch.write("mods/unlisted", "rock #555555\n");
    scratch.write("mods/caves.txt", "rock #555555\n");
    scratch.write("mods/.hidden", "");
    // The first line selected whole: the range ends at the start of the second.
    const Json fixRange = {{"start", position(0, 0)}, {"end", position(1, 0)}};
    const Json listRange = {{"start", position(0, 0)}, {"end", position(3, 0)}};
    const Served served = serve(scratch, initialized(scratch) + opened(scratch, "mods/new", "x #000000\n") +
                                             opened(scratch, "mods/extra", "lava #F00\nrock #0F0\n") +
                                             request(10, "textDocument/completion", at(scratch, "game/mods", 1, 2)) +
                                             request(11, "textDocument/hover", at(scratch, "mods/fernwickvale", 0)) +
                                             request(12, "textDocument/hover", at(scratch, "mods/extra", 0)) +
                                             request(13, "textDocument/hover", at(scratch, "mods/unlisted", 0)) +
                                             codeActions(scratch, 14, "mods/extra", fixRange, "quickfix") +
                                             codeActions(scratch, 16, "mods/extra", fixRange, "source") +
                                             codeActions(scratch, 15, "game/mods", listRange, "quickfix") + finished());
    EXPECT_EQ(served.unframed, "");
    for (int id = 10; id <= 16; ++id) ASSERT_NE(answerTo(served, id), nullptr) << id;

    // The files of mods/ and an open one not yet saved; never a hidden file.
    std::set<std::string> names;
    for (const Json& item : (*answerTo(served, 10))["result"]["items"]) {
        names.insert(item["label"].get<std::string>());
        EXPECT_EQ(item["textEdit"]["range"]["start"], position(1, 0));
        EXPECT_EQ(item["textEdit"]["range"]["end"], position(1, 5));
    }
    EXPECT_EQ(names, std::set<std::string>({"caves.txt", "extra", "fernwickvale", "new", "unlisted"}));

    const struct {
        int id;
        std::string words;
    } hovers[] = {
        {11, "fernwickvale:air: id 1, colour " + bundledColourToken("air") + ". The world generator places it."},
        {12, "extra:lava: id 6, colour #F00000. The world generator does not place it"},
        {13, "game/mods does not list \"unlisted\""},
    };
    for (const auto& hover : hovers) {
        const std::string shown = (*answerTo(served, hover.id))["result"]["contents"]["value"];
        EXPECT_NE(shown.find(hover.words), std::string::npos) << shown;
    }

    // Without document changes the fix is a plain edit of the open text;
    // the rename, which needs them, is not offered at all.
    const Json& fixes = (*answerTo(served, 14))["result"];
    ASSERT_EQ(fixes.size(), 1U) << fixes;
    EXPECT_EQ(fixes[0]["kind"], "quickfix");
    EXPECT_EQ(fixes[0]["isPreferred"], true);
    EXPECT_EQ(fixes[0]["diagnostics"][0]["code"], "bad-colour");
    const Json edit = {{"range", {{"start", position(0, 5)}, {"end", position(0, 9)}}}, {"newText", "#FF0000"}};
    EXPECT_EQ(fixes[0]["edit"], Json({{"changes", {{uriOf(scratch, "mods/extra"), Json::array({edit})}}}}));
    EXPECT_EQ((*answerTo(served, 15))["result"], Json::array());

    // Every safe fix at once, as --fix makes them in a folder where the open
    // text is saved: the whole text replaced.
    const Json& all = (*answerTo(served, 16))["result"];
    ASSERT_EQ(all.size(), 1U) << all;
    EXPECT_EQ(all[0]["kind"], "source.fixAll");
    scratch.write("mods/extra", "lava #F00\nrock #0F0\n");
    EXPECT_EQ(run({MODCHECK, "--fix", "--quiet"}, scratch.path()).exitCode, 1) << "caves is left to the author";
    const Json whole = {{"range", {{"start", position(0, 0)}, {"end", position(2, 0)}}},
                        {"newText", scratch.read("mods/extra")}};
    EXPECT_EQ(all[0]["edit"], Json({{"changes", {{uriOf(scratch, "mods/extra"), Json::array({whole})}}}}));
    EXPECT_EQ(scratch.read("mods/extra"), "lava #FF0000\nrock #00FF00\n");
}

// The README (whose "Checking a mod" the mod author's guide draws), the man
// page and --help tell the same of the server: the option, its bound and
// its colours; the README and the guide also how each editor starts it.
TEST(LanguageServerDocs, TheReadmeTheManPageAndHelpSayTheSame) {
    const std::string readme = readFile(std::string(SOURCE_DIR) + "/README.md");
    const size_t checking = readme.find("\n## Checking a mod\n");
    ASSERT_NE(checking, std::string::npos);
    const std::string guided = readme.substr(checking, readme.find("\n## ", checking + 1) - checking);
    std::string page = readFile(std::string(SOURCE_DIR) + "/packaging/modcheck.6");
    for (size_t at; (at = page.find("\\-")) != std::string::npos;) page.replace(at, 2, "-");
    const std::string help = run({MODCHECK, "--help"}, "/").output;
    for (const std::string* text : {&guided, static_cast<const std::string*>(&page), &help})
        for (const char* words : {"--lsp", "3.17", "4 MiB", "#RRGGBB", "shutdown"})
            EXPECT_NE(text->find(words), std::string::npos) << words << " is not in "
                                                            << (text == &help   ? "--help"
                                                                : text == &page ? "modcheck(6)"
                                                                                : "the README");
    for (const char* editor : {"Neovim", "Emacs", "eglot", "Helix", "Kate", "VS Code", "--fix", "SARIF"})
        EXPECT_NE(guided.find(editor), std::string::npos) << editor;
}

// The href of each published diagnostic, when the server runs as program.
std::set<std::string> manualLinks(const Scratch& scratch, const std::string& program) {
    scratch.write("mods/fernwickvale", "air #8EC8F\n");
    scratch.write("input", initialized(scratch) + opened(scratch, "game/mods", "fernwickvale\n") + finished());
    const Outcome outcome = run({"sh", "-c", "exec \"$0\" --lsp <input 2>errors", program}, scratch.path());
    Served served;
    readMessages(outcome.output, served);
    std::set<std::string> links;
    for (const Json& message : served.messages)
        if (message.value("method", "") == "textDocument/publishDiagnostics")
            for (const Json& diagnostic : message["params"]["diagnostics"])
                links.insert(diagnostic["codeDescription"]["href"].get<std::string>() + " " +
                             diagnostic["code"].get<std::string>());
    return links;
}

TEST_F(LanguageServerTest, RulesLinkToTheManPageBesideTheProgram) {
    // The rule's id after "#": the two rules of the broken mod.
    const auto links = [](const std::string& page) {
        return std::set<std::string>({"file://" + page + "#bad-colour bad-colour",
                                      "file://" + page + "#generator-node-missing generator-node-missing"});
    };
    EXPECT_EQ(manualLinks(scratch, MODCHECK), links(MODCHECK_MANUAL));
#ifdef BUILD_DIR
    // Installed, the program is PREFIX/lib/games/fernwickvale/modcheck and its page PREFIX/share/man/man6.
    ASSERT_EQ(run({"cmake", "--install", BUILD_DIR, "--prefix", scratch.at("prefix")}, scratch.path()).exitCode, 0);
    const std::string page = scratch.at("prefix/share/man/man6/modcheck.6.gz");
    ASSERT_TRUE(scratch.exists("prefix/share/man/man6/modcheck.6.gz"));
    EXPECT_EQ(manualLinks(scratch, scratch.at("prefix/lib/games/fernwickvale/modcheck")), links(page));
#endif
}

}  // namespace
