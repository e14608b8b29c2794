/*
 * Checks how loadMap turns the text of world/map into cells of a 50 by 50 map. Each case writes
 * its content into a scratch folder, makes that the working directory and loads over a map filled
 * with node 799, so that stored and skipped cells can be told apart. A line of the file gives x, a
 * token's place in the line gives y. The last test loads a saved map and compares it with a
 * second, simpler reading of the same text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <vector>

#include "expected_log.h"
#include "map.h"
#include "map_file.h"
#include "node.h"
#include "scratch.h"

namespace {

const int REGISTERED = 800;  // ids 0 (unknown) to 799
// Differs from the -1 that idAt gives for an empty cell.
const int UNTOUCHED = -2;    // the cell keeps what the test put there before
const int OUTSIDE_ID = 799;  // what the test puts in every cell beforehand

struct Cell {
    int x, y, id;
};

struct LoadCase {
    const char* title;
    std::string content;
    std::vector<Cell> cells;  // cells that must hold the given id, or stay untouched
    bool missingFile = false;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.title; }

// Registers unknown and 799 more nodes, then fills a map with node 799
// everywhere so that cells the loader leaves alone can be told apart.
Map* preparedMap() {
    // Ids follow creation order: unknown comes first to get id 0, and the registry must be empty
    // before, or i below would not be the node's id.
    Node::create("unknown", 0, 0, 0);
    for (int i = 1; i < REGISTERED; ++i) Node::create("m:" + std::to_string(i), 0, 0, 0);
    // Static, so the pointer handed back stays valid after the return.
    static Map prepared;
    Map* map = &prepared;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) map->setNode(x, y, nodelist[OUTSIDE_ID]);
    return map;
}

int idAt(const Map& map, int x, int y) {
    Node* node = map.getNode(x, y);
    return node == nullptr ? -1 : node->id;
}

class Loader : public testing::TestWithParam<LoadCase> {};

}  // namespace

TEST_P(Loader, FillsTheCellsTheScanningRulesGive) {
    Scratch scratch;
    scratch.makeDirectory("world");
    // The folder world exists either way; with missingFile set only the map is absent and content
    // goes unused.
    if (!GetParam().missingFile) scratch.write("world/map", GetParam().content);
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    Map* map = preparedMap();
    testing::internal::CaptureStdout();
    loadMap(map);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (const Cell& cell : GetParam().cells) {
        int expected = cell.id == UNTOUCHED ? OUTSIDE_ID : cell.id;
        EXPECT_EQ(idAt(*map, cell.x, cell.y), expected) << "cell " << cell.x << "," << cell.y;
    }
}

// A space stores the token; a newline only moves on to the next x. In "1 7\n12 " the 7 is still
// unstored at the newline, so 12 joins it as 712 in cell (1, 0). Four characters are kept: 0012999
// becomes 0012, which is 12, and 007 joined by 12 becomes 0071, which is 71. A carriage return is
// carried over the same way and takes one of the four, so \r567 just fits.
INSTANTIATE_TEST_SUITE_P(
    Rules, Loader,
    testing::Values(
        LoadCase{"UnregisteredAndNegativeIdsLoadAsUnknown",
                 "799 800 999 -3 -0 0 ",
                 {{0, 0, 799}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}, {0, 6, UNTOUCHED}}},
        LoadCase{
            "LettersGiveTheIdOfTheirLeadingDigits", "abc 12x +7 \t9 ", {{0, 0, 0}, {0, 1, 12}, {0, 2, 7}, {0, 3, 9}}},
        LoadCase{"AnEmptyTokenStoresUnknown", " 5  6 ", {{0, 0, 0}, {0, 1, 5}, {0, 2, 0}, {0, 3, 6}}},
        LoadCase{"TokensAfterThe50thOfALineAreStoredNowhere",
                 repeated("3 ", 50) + "4 4 \n5 ",
                 {{0, 49, 3}, {1, 0, 5}, {1, 1, UNTOUCHED}}},
        LoadCase{"LinesAfterThe50thChangeNoCell",
                 repeated("\n", 50) + repeated("6 ", 50) + "\n",
                 {{0, 0, UNTOUCHED}, {49, 49, UNTOUCHED}}},
        LoadCase{"ShortLinesLeaveTheirOtherCells",
                 "3 \n4 4 \n",
                 {{0, 0, 3}, {0, 1, UNTOUCHED}, {1, 1, 4}, {2, 0, UNTOUCHED}}},
        LoadCase{"AnEmptyLineLeavesItsColumn", "3 \n\n4 \n", {{0, 0, 3}, {1, 0, UNTOUCHED}, {2, 0, 4}}},
        LoadCase{"ATokenIsCarriedAcrossANewline", "1 7\n12 \n", {{0, 0, 1}, {0, 1, UNTOUCHED}, {1, 0, 712}}},
        LoadCase{"ATokenWithoutSpaceAtTheEndIsDiscarded", "1 2", {{0, 0, 1}, {0, 1, UNTOUCHED}}},
        LoadCase{"CarriageReturnLineEndsLoadTheSameIds",
                 "1 2 \r\n3 4 \r\n567 8 \r\n",
                 {{0, 0, 1}, {0, 1, 2}, {1, 0, 3}, {1, 1, 4}, {2, 0, 567}, {2, 1, 8}, {1, 2, UNTOUCHED}}},
        LoadCase{"AMissingFileSetsNothing", "", {{0, 0, UNTOUCHED}, {49, 49, UNTOUCHED}}, true},
        LoadCase{"AnEmptyFileSetsNothing", "", {{0, 0, UNTOUCHED}, {49, 49, UNTOUCHED}}},
        LoadCase{
            "AnOverlongTokenKeepsItsFirstFourCharacters", "0012999 1 007\n12 ", {{0, 0, 12}, {0, 1, 1}, {1, 0, 71}}},
        LoadCase{"NulBytesAreDropped",
                 std::string("1\0"
                             "2 \0\n3 ",
                             8),
                 {{0, 0, 12}, {1, 0, 3}}}));

TEST(Loader, AServerWrittenMapComesBackCellForCell) {
    Scratch scratch;
    const std::string saved = readFile(std::string(FIXTURE_DIR) + "/map-1700000000");
    scratch.write("world/map", saved);
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    Map* map = preparedMap();
    loadMap(map);
    std::istringstream lines(saved);
    std::string line;
    for (int x = 0; std::getline(lines, line); ++x) {
        std::istringstream ids(line);
        int id, y = 0;
        for (; ids >> id; ++y) ASSERT_EQ(idAt(*map, x, y), id) << "cell " << x << "," << y;
        // Without this a short line would pass, as the loop above ends at the first id it cannot
        // read.
        ASSERT_EQ(y, 50);
    }
}
