// modcheck's language server in a real editor: Debian's Neovim, headless,
// its own language client started on modcheck --lsp by a Lua script
// (lsp_neovim.lua), which writes what the editor got as JSON.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <tuple>

#include "process.h"
#include "scratch.h"

namespace {

using Json = nlohmann::json;

const std::string MODCHECK = MODCHECK_PATH;
const std::string NEOVIM = NEOVIM_PATH;

// A broken generator mod: a comment line, text after a colour, three short
// colours (two of them after names of two- and four-byte characters, so
// that UTF-16 columns differ from bytes) and one that no fix is sure of.
const std::string BROKEN_MOD =
    "air #8EC8F0\n"
    "grass #3FA33F\n"
    "# trees\n"
    "dirt #8B5A2Bff\n"
    "stone #FFF\n"
    "w\xC3\xA4ter #ABC\n"
    "\xF0\x9F\x8C\xB2 #1A2\n"
    "lava #12345\n"
    "bedrock #2A2A2E\n";

void writeFolder(const Scratch& scratch, const std::string& folder) {
    scratch.write(folder + "/game/mods", "fernwickvale\ncaves\n");
    scratch.write(folder + "/mods/fernwickvale", BROKEN_MOD);
    scratch.write(folder + "/mods/caves.txt", "rock #555555\n");
    scratch.makeDirectory(folder + "/world");
}

// Line (from 0), byte column (from 0) and rule of each finding that the
// command line shows for the file.
std::set<std::tuple<int, int, std::string>> commandLineFindings(const std::string& output, const std::string& path) {
    std::set<std::tuple<int, int, std::string>> found;
    const std::regex finding(R"((\S+):(\d+):(\d+): (error|warning|note): .*\[([a-z-]+)\])");
    std::smatch match;
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        if (std::regex_match(line, match, finding) && match[1] == path)
            found.insert({std::stoi(match[2]) - 1, std::stoi(match[3]) - 1, match[5]});
    }
    return found;
}

// The README's lines for Neovim's init.lua, with the build's modcheck.
std::string readmeSetUp() {
    const std::string readme = readFile(std::string(SOURCE_DIR) + "/README.md");
    size_t at = readme.find("in `init.lua`:\n\n");
    if (at == std::string::npos) return "";
    at = readme.find("\n\n", at) + 2;
    std::string lua;
    for (size_t end; readme.compare(at, 4, "    ") == 0 || readme.compare(at, 1, "\n") == 0; at = end + 1) {
        end = readme.find('\n', at);
        if (readme.compare(at, 1, "\n") == 0 && readme.compare(at + 1, 4, "    ") != 0) break;
        lua += readme.substr(at + (readme[at] == '\n' ? 0 : 4), end - at - (readme[at] == '\n' ? 0 : 4)) + "\n";
    }
    const std::string installed = "/usr/lib/games/fernwickvale/modcheck";
    for (size_t place; (place = lua.find(installed)) != std::string::npos;)
        lua.replace(place, installed.size(), MODCHECK);
    return lua;
}

TEST(LanguageServerInNeovim, ShowsTheCommandLinesFindingsAndItsFixesColoursAndNodes) {
    if (NEOVIM.empty() || access(NEOVIM.c_str(), X_OK) != 0)
        GTEST_SKIP() << "Neovim is not installed (tools/setup test installs Debian's neovim)";
    Scratch scratch;
    const std::string setUp = readmeSetUp();
    ASSERT_NE(setUp.find("vim.lsp.start_client"), std::string::npos) << setUp;
    scratch.write("init.lua", setUp);
    writeFolder(scratch, "edited");
    writeFolder(scratch, "all");
    writeFolder(scratch, "fixed");
    const Outcome line = run({MODCHECK, "--quiet", "edited"}, scratch.path());
    ASSERT_EQ(run({MODCHECK, "--fix", "fixed"}, scratch.path()).exitCode, 1) << "caves is left to the author";

    const Outcome editor =
        run(withErrors({"timeout", "-s", "KILL", "100", NEOVIM, "--headless", "-u", "NONE", "-i", "NONE", "-c",
                        "luafile " + std::string(SOURCE_DIR) + "/tests/modcheck/lsp_neovim.lua"}),
            scratch.path(),
            {"INIT=" + scratch.at("init.lua"), "FOLDER=" + scratch.at("edited"), "ALL_FOLDER=" + scratch.at("all"),
             "RESULT=" + scratch.at("result.json"), "HOME=" + scratch.path(), "XDG_CONFIG_HOME=" + scratch.at("config"),
             "XDG_DATA_HOME=" + scratch.at("data"), "XDG_STATE_HOME=" + scratch.at("state"),
             "XDG_CACHE_HOME=" + scratch.at("cache")});
    ASSERT_TRUE(scratch.exists("result.json")) << editor.output;
    const Json result = Json::parse(scratch.read("result.json"));
    ASSERT_FALSE(result.contains("error")) << result["error"] << "\n" << editor.output;

    // Neovim turns the UTF-16 positions back into byte columns: those of
    // the command line, with the same rule ids.
    std::set<std::tuple<int, int, std::string>> shown;
    for (const Json& diagnostic : result["diagnostics"])
        shown.insert(
            {diagnostic["line"].get<int>(), diagnostic["column"].get<int>(), diagnostic["code"].get<std::string>()});
    const auto expected = commandLineFindings(line.output, "edited/mods/fernwickvale");
    EXPECT_EQ(shown, expected) << line.output;
    EXPECT_EQ(expected.count({6, 5, "bad-colour"}), 1U) << "the four-byte name's colour";

    // Every preferred fix applied in the editor leaves the buffer as --fix
    // leaves the file; the rename, which --fix leaves alone, is offered.
    EXPECT_EQ(result["applied"].size(), 5U) << result["applied"];
    EXPECT_EQ(result["fixed"], scratch.read("fixed/mods/fernwickvale"));
    EXPECT_EQ(result["fixed_all"], scratch.read("fixed/mods/fernwickvale")) << "in one action";
    EXPECT_TRUE(scratch.exists("edited/mods/caves")) << result["renamed"];
    EXPECT_FALSE(scratch.exists("edited/mods/caves.txt"));

    // A swatch for each line's colour token, in UTF-16 units; written back as #RRGGBB.
    ASSERT_EQ(result["colours"].size(), 9U) << result["colours"];
    const Json& tree = result["colours"][6];
    EXPECT_EQ(tree["range"]["start"], Json({{"line", 6}, {"character", 3}}));
    EXPECT_EQ(tree["range"]["end"], Json({{"line", 6}, {"character", 7}}));
    EXPECT_EQ(result["presentation"][0]["label"], "#8EC8F0");
    EXPECT_EQ(result["presentation"][0]["textEdit"]["newText"], "#8EC8F0");

    const std::string hover = result["hover"];
    EXPECT_NE(hover.find("fernwickvale:grass: id 2"), std::string::npos) << hover;
    EXPECT_NE(hover.find("The world generator places it."), std::string::npos) << hover;
}

}  // namespace
