/*
 * Runs start-up on small mod lists and mod files and compares both the nodes it registers and the
 * log it prints with exact expected text. Such a test owns a Scratch folder, passes its files to
 * startWith, and then inspects the global nodelist and nextid, often through registered(). Both
 * globals and the working directory belong to the whole process, so the expected ids and names
 * hold only if no nodes are left from an earlier start-up. The UnendedText and HexPair tests skip
 * start-up and call the readers directly.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "expected_log.h"
#include "game.h"
#include "modlist.h"
#include "mods.h"
#include "node.h"
#include "numbered_nodes.h"
#include "scratch.h"

namespace {

// The nodes after "unknown", one "name red green blue" line each.
std::string registered() {
    std::string text;
    for (int id = 1; id < nextid; ++id) {
        Node* node = nodelist[id];
        // Components are stored as floats divided by 255, so multiplying back can land slightly
        // beside the integer. Rounding recovers it, for negative values such as -15 too.
        text += node->name + " " + std::to_string(std::lround(node->red * 255)) + " " +
                std::to_string(std::lround(node->green * 255)) + " " + std::to_string(std::lround(node->blue * 255)) +
                "\n";
    }
    return text;
}

// Runs start-up in a scratch directory holding the given files; returns its log.
std::string startWith(const Scratch& scratch, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& file : files) scratch.write(file.first, file.second);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. The
    // process stays in this folder after the return.
    EXPECT_EQ(chdir(scratch.path().c_str()), 0);
    testing::internal::CaptureStdout();
    GameInit("SERVER");
    return testing::internal::GetCapturedStdout();
}

// Warnings and errors about mods are expected between STARTED and READY, so a log equal to STARTED
// + READY also proves that loading was silent.
const std::string STARTED = serverLine("Initializing") + serverLine("Loading Mods");
const std::string READY = serverLine("Starting");

struct ModFileCase {
    const char* title;
    std::string content;
    // In the format of registered(): one "name red green blue" line per node, in id order.
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModFileCase. It shows the title instead of raw content, which may hold binary bytes.
void PrintTo(const ModFileCase& c, std::ostream* out) { *out << c.title; }

class ModFile : public testing::TestWithParam<ModFileCase> {};

const std::string LONG_WORD(150, 'w');

}  // namespace

// The mod is called "m", hence the "m:" before each expected name. Even malformed content has to
// load without a log line.
TEST_P(ModFile, RegistersWhatTheReadingRulesGive) {
    Scratch scratch;
    std::string log = startWith(scratch, {{"game/mods", "m\n"}, {"mods/m", GetParam().content}});
    EXPECT_EQ(registered(), GetParam().expected);
    EXPECT_EQ(log, STARTED + READY);
}

// Name and colours carry over from line to line, and each pair converts by itself: after "a
// #102030", "b #zz4050" keeps red 16 and sets 64 and 80. In "#-F+A\tF" the pairs give -15, 10 and
// 15. The first character of the colour token is skipped whatever it is: "\x1b[31m" leaves "[3",
// which converts to nothing, and "1m", which gives green 1. The NUL case needs its explicit length
// to keep the embedded NULs, and its split literal so that "\0" and "20" do not merge into one
// octal escape.
INSTANTIATE_TEST_SUITE_P(
    Rules, ModFile,
    testing::Values(
        ModFileCase{"WellFormedLowerAndUpperCase", "air #8EC8F0\ngrass #00ff00\n",
                    "m:air 142 200 240\nm:grass 0 255 0\n"},
        ModFileCase{"CarriageReturnsChangeNothing", "air #8EC8F0\r\ngrass #00ff00\r\n",
                    "m:air 142 200 240\nm:grass 0 255 0\n"},
        ModFileCase{"ACarriageReturnInsideANameIsAnOrdinaryByte", "a\rb #102030\n", "m:a\rb 16 32 48\n"},
        ModFileCase{"CharactersAfterTheDigitsAreIgnored", "stone #808080:extra\n", "m:stone 128 128 128\n"},
        ModFileCase{"SpaceAfterTheTokenNamesTheNodeAfterIt", "a #102030\nb #405060 \n",
                    "m:a 16 32 48\nm:#405060 16 32 48\n"},
        ModFileCase{"TwoSpacesLeaveTheNameEmpty", "a  #102030\n", "m: 16 32 48\n"},
        ModFileCase{"OnlyTheLastWordIsTheName", "big red rock #FF0000\n", "m:rock 255 0 0\n"},
        ModFileCase{"ALineWithoutSpaceKeepsTheCurrentName", "a #102030\n#405060\n", "m:a 16 32 48\nm:a 64 80 96\n"},
        ModFileCase{"AnEmptyLineRepeatsTheLastNode", "a #102030\n\n", "m:a 16 32 48\nm:a 16 32 48\n"},
        ModFileCase{"MissingPairsKeepTheirValues", "a #102030\nb #F\nc #1\t\n",
                    "m:a 16 32 48\nm:b 15 32 48\nm:c 1 32 48\n"},
        ModFileCase{"APairThatIsNotHexChangesOnlyItself", "a #102030\nb #zz4050\nc #1020zz\n",
                    "m:a 16 32 48\nm:b 16 64 80\nm:c 16 32 80\n"},
        ModFileCase{"SignsAndBlanksConvertAsHexInputDoes", "a #-F+A\tF\n", "m:a -15 10 15\n"},
        ModFileCase{"NothingConvertedYetGivesBlack", "\na #zzzzzz\nb #\n", "m: 0 0 0\nm:a 0 0 0\nm:b 0 0 0\n"},
        ModFileCase{"TheLastLineWithoutNewlineRegistersNothing", "a #102030\nb #405060", "m:a 16 32 48\n"},
        ModFileCase{"AnEmptyFileRegistersNothing", "", ""},
        ModFileCase{"NulBytesAddNothing",
                    std::string("a\0ir #10\0"
                                "2030\n",
                                15),
                    "m:air 16 32 48\n"},
        ModFileCase{"AWordKeepsItsFirst99Characters", LONG_WORD + " #102030" + LONG_WORD + "\n",
                    "m:" + LONG_WORD.substr(0, 99) + " 16 32 48\n"},
        ModFileCase{"BinaryBytesRegisterOneNodePerLine", "\x80\xff\x01\x02 \xfe\xfd\n\x1b[31m\n",
                    "m:\x80\xff\x01\x02 0 0 0\nm:\x80\xff\x01\x02 0 1 0\n"}));

// Both readers count every byte after the last line feed and keep the first
// 100 of them, NUL bytes dropped.
TEST(UnendedText, BothReadersKeepTheFirst100BytesAfterTheLastLineFeed) {
    // The length counts NUL bytes but the start drops them: two NULs, one u and 150 v give length
    // 153, and a start of u followed by 99 v.
    struct Case {
        std::string after;
        size_t length;
        std::string start;
    } cases[] = {
        {"", 0, ""},
        {std::string(100, 'u'), 100, std::string(100, 'u')},
        {std::string(101, 'u'), 101, std::string(100, 'u')},
        {std::string("\0\0u", 3) + std::string(150, 'v'), 153, "u" + std::string(99, 'v')},
    };
    for (const Case& c : cases) {
        for (bool modList : {false, true}) {
            FILE* file = tmpfile();
            ASSERT_NE(file, nullptr);
            // The complete first line must not count towards the unended text.
            const std::string content = "a #102030\n" + c.after;
            fwrite(content.data(), 1, content.size(), file);
            // A stream that was written to must be repositioned before it is read.
            rewind(file);
            // The callbacks ignore the complete lines; only the returned remainder matters here.
            UnendedText unended =
                modList ? readModList(file, [](const ModListLine&) {}) : readModFile(file, [](const ModFileLine&) {});
            fclose(file);
            EXPECT_EQ(unended.length, c.length) << (modList ? "list, " : "mod file, ") << c.after.size();
            EXPECT_EQ(unended.start(), c.start) << (modList ? "list, " : "mod file, ") << c.after.size();
        }
    }
}

TEST(ModList, WithoutAListOnlyUnknownIsRegistered) {
    Scratch scratch;
    EXPECT_EQ(startWith(scratch, {}), STARTED + READY);
    EXPECT_EQ(nextid, 1);
    EXPECT_EQ(nodelist[0]->name, "unknown");
}

TEST(ModList, ModsLoadInListOrderAndOnlyNewlineEndedLinesCount) {
    // Listing b twice registers its node twice, as ids 1 and 4, and the lookup by name finds the
    // lower. The missing mod and the empty line add nothing and log nothing, and the final "a" has
    // no newline, so it is not loaded again.
    Scratch scratch;
    std::string log = startWith(scratch, {{"game/mods", "b\nmissing\na\nb\n\nmy mod\na"},
                                          {"mods/a", "x #010101\ny #020202\n"},
                                          {"mods/b", "x #030303\n"},
                                          {"mods/my mod", "x #040404\n"}});
    EXPECT_EQ(registered(), "b:x 3 3 3\na:x 1 1 1\na:y 2 2 2\nb:x 3 3 3\nmy mod:x 4 4 4\n");
    EXPECT_EQ(Node::getNodeByName("b:x")->id, 1);
    EXPECT_EQ(log, STARTED + READY);
}

TEST(ModList, CarriageReturnsAndNulBytesOfALine) {
    // The carriage return stays part of the name, so "a\r" does not find mods/a, while the NUL is
    // dropped and "b\0c" loads mods/bc.
    Scratch scratch;
    std::string log = startWith(
        scratch, {{"game/mods", std::string("a\r\nb\0c\n", 7)}, {"mods/a", "x #010101\n"}, {"mods/bc", "x #020202\n"}});
    EXPECT_EQ(registered(), "bc:x 2 2 2\n");
    EXPECT_EQ(log, STARTED + READY);
}

TEST(ModList, NamesThatWouldLeaveTheModsFolderAreSkippedWithAWarning) {
    Scratch scratch;
    // The files secret and mods/sub/a really exist, so following either name would register a node
    // and fail the test.
    std::string log = startWith(scratch, {{"game/mods", "../secret\nsub/a\n.\n..\n/etc/passwd\na\n"},
                                          {"secret", "x #010101\n"},
                                          {"mods/sub/a", "x #020202\n"},
                                          {"mods/a", "x #030303\n"}});
    EXPECT_EQ(registered(), "a:x 3 3 3\n");
    const std::string rule = " skipped: a mod name may not contain \"/\" or be \".\" or \"..\"";
    EXPECT_EQ(log, STARTED + serverWarning("Mod ../secret" + rule) + serverWarning("Mod sub/a" + rule) +
                       serverWarning("Mod ." + rule) + serverWarning("Mod .." + rule) +
                       serverWarning("Mod /etc/passwd" + rule) + READY);
}

TEST(ModList, NamesLongerThan94CharactersAreSkippedWithAWarning) {
    Scratch scratch;
    const std::string fits(94, 'f');
    const std::string tooLong(95, 'l');
    // The 5000-character line must give a single warning; its remainder may not be read as further
    // names.
    std::string log = startWith(scratch, {{"game/mods", fits + "\n" + tooLong + "\n" + std::string(5000, 'x') + "\n"},
                                          {"mods/" + fits, "x #010101\n"}});
    EXPECT_EQ(registered(), fits + ":x 1 1 1\n");
    EXPECT_EQ(log,
              STARTED + serverWarning("Mod name longer than 94 characters skipped: " + tooLong.substr(0, 94) + "...") +
                  serverWarning("Mod name longer than 94 characters skipped: " + std::string(94, 'x') + "...") + READY);
}

TEST(ModList, UnreadableListsAndModFilesReadAsEmpty) {
    Scratch scratch;
    scratch.makeDirectory("game/mods");
    EXPECT_EQ(startWith(scratch, {}), STARTED + READY);
    EXPECT_EQ(nextid, 1);
}

TEST(ModList, AModFileThatIsADirectoryRegistersNothing) {
    Scratch scratch;
    scratch.makeDirectory("mods/d");
    // The directory comes first in the list to show that the mod after it still loads.
    std::string log = startWith(scratch, {{"game/mods", "d\na\n"}, {"mods/a", "x #010101\n"}});
    EXPECT_EQ(registered(), "a:x 1 1 1\n");
    EXPECT_EQ(log, STARTED + READY);
}

TEST(ModList, NodesBeyondTheRegistryCapacityAreRefusedWithAnError) {
    Scratch scratch;
    // "unknown" holds id 0, so of the nodes n0 to n1000 only n0 to n998 fit, as ids 1 to 999. The
    // last two are refused with one error each.
    std::string log = startWith(scratch, {{"game/mods", "a\n"}, {"mods/a", numberedNodes(1001)}});
    EXPECT_EQ(nextid, NODE_CAPACITY);
    EXPECT_EQ(nodelist[999]->name, "a:n998");
    const std::string full = " not registered: the registry is full (1000 nodes)";
    EXPECT_EQ(log, STARTED + serverError("Node a:n999" + full) + serverError("Node a:n1000" + full) + READY);
}

TEST(HexPair, ConvertsEveryPairOfCharactersAsScanfHexDoes) {
    auto check = [](const char* text, size_t length) {
        char copy[3] = {};
        for (size_t i = 0; i < length; ++i) copy[i] = text[i];
        unsigned int scanned = 0;
        // 1234 is more than two hex digits can give, so it shows that a failed conversion left the
        // value alone.
        int expected = 1234, actual = 1234;
        // The cast turns the wrapped unsigned result for "-F" back into -15.
        if (sscanf(copy, "%x", &scanned) == 1) expected = static_cast<int>(scanned);
        readHexPair(text, length, actual);
        // A failed ASSERT leaves only this lambda, so the loops go on to the remaining pairs.
        ASSERT_EQ(actual, expected) << "bytes " << static_cast<int>(static_cast<unsigned char>(copy[0])) << ", "
                                    << static_cast<int>(static_cast<unsigned char>(copy[1]));
    };
    check("", 0);
    // Zero is left out because a NUL would end the text that sscanf sees.
    for (int a = 1; a < 256; ++a) {
        char one[2] = {static_cast<char>(a), 0};
        check(one, 1);
        for (int b = 1; b < 256; ++b) {
            // No terminating NUL here: readHexPair has to go by the length alone.
            char two[2] = {static_cast<char>(a), static_cast<char>(b)};
            check(two, 2);
        }
    }
}
