#include <gtest/gtest.h>

#include <dlfcn.h>

#include <deque>
#include <string>
#include <vector>

#include "map.h"
#include "mapgen.h"
#include "node.h"

// The generator draws through rand; this test program replaces it so that a
// case can script the draws and count them. Unscripted draws come from the C
// library's own rand, seeded as usual with srand.
namespace {
std::deque<int> script;
long draws = 0;
std::vector<int> drawn;  // every value handed out, in order
}  // namespace

extern "C" int rand() {
    ++draws;
    if (!script.empty()) {
        int value = script.front();
        script.pop_front();
        drawn.push_back(value);
        return value;
    }
    static auto libraryRand = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
    drawn.push_back(libraryRand());
    return drawn.back();
}

namespace {

// unknown 0, then air 1, grass 2, dirt 3, stone 4 and bedrock 5. Each case
// starts here, so the draws are counted from here on.
void registerNodes(bool withMod) {
    script.clear();
    draws = 0;
    Node::create("unknown", 0, 0, 0);
    if (!withMod) return;
    for (const char* name : {"air", "grass", "dirt", "stone", "bedrock"})
        Node::create(std::string("fernwickvale:") + name, 0, 0, 0);
}

// One letter per row, top to bottom: u a g d s b, '.' for an empty cell.
std::string column(const Map& map, int x) {
    std::string letters;
    for (int y = 0; y < 50; ++y) {
        Node* node = map.getNode(x, y);
        letters += node == nullptr ? '.' : "uagdsb"[node->id];
    }
    return letters;
}

void fill(std::string& c, int from, int to, char letter) {
    for (int y = from; y <= to; ++y) c[y] = letter;
}

// What a column of height h holds before the bedrock draws, by the column table.
std::string tableColumn(int h) {
    std::string c(50, '?');
    c[49] = 'b';
    if (h <= -5) {
        fill(c, 0, 48, 's');
    } else if (h <= -1) {
        fill(c, 0, h + 4, 'd');
        fill(c, h + 5, 48, 's');
    } else if (h == 0) {
        fill(c, 0, 0, 'g');
        fill(c, 1, 4, 'd');
        fill(c, 5, 48, 's');
    } else if (h <= 43) {
        fill(c, 0, h - 1, 'a');
        fill(c, h, h, 'g');
        fill(c, h + 1, h + 4, 'd');
        fill(c, h + 5, 48, 's');
    } else if (h == 44) {
        fill(c, 0, 43, 'a');
        fill(c, 44, 44, 'g');
        fill(c, 45, 48, 'd');
    } else if (h <= 48) {
        fill(c, 0, h - 1, 'a');
        fill(c, h, h, 'g');
        fill(c, h + 1, 48, 'd');
    } else {
        fill(c, 0, 48, 'a');
    }
    return c;
}

std::string withBedrock(std::string c, int extraRows) {
    for (int i = 1; i <= extraRows; ++i) c[49 - i] = 'b';
    return c;
}

// Raw values that make random(a, b) = a + value % (b - a + 1) give the wanted draw.
int drawing(int wanted, int a) { return wanted - a; }

void scriptWalk(int start, int step) {
    script.push_back(drawing(start, 15));
    for (int k = 1; k < 50; ++k) script.push_back(drawing(step, -1));
}

}  // namespace

TEST(Smoothing, WorksInPlaceInOnePass) {
    struct Case {
        std::vector<int> walk, smoothed;
    } cases[] = {
        {{20, 21, 20, 21, 20, 20}, {20, 20, 20, 20, 20, 20}},
        {{20, 21, 21, 20}, {20, 21, 21, 20}},
        {{20, 19, 20, 19, 20, 20}, {20, 20, 20, 20, 20, 20}},
        {{25, 26, 27, 28, 29}, {25, 26, 27, 28, 29}},
        {{21, 20, 21}, {21, 21, 21}},
        {{20, 21}, {20, 21}},
    };
    for (Case& c : cases) {
        std::vector<int> h = c.walk;
        smoothHeights(h.data(), static_cast<int>(h.size()));
        EXPECT_EQ(h, c.smoothed);
    }
}

TEST(Mapgen, RampUpWithoutExtraBedrockTakesExactly100Draws) {
    registerNodes(true);
    scriptWalk(25, 1);
    for (int x = 0; x < 50; ++x) script.push_back(1);
    Map map;
    Mapgen{&map};
    EXPECT_EQ(draws, 100);
    for (int x = 0; x < 50; ++x) EXPECT_EQ(column(map, x), tableColumn(25 + x)) << "column " << x;
    EXPECT_EQ(column(map, 23), std::string(48, 'a') + "gb");
    EXPECT_EQ(column(map, 30), std::string(49, 'a') + "b");
}

TEST(Mapgen, RampDownWithAllExtraBedrockTakes150Draws) {
    registerNodes(true);
    scriptWalk(15, -1);
    for (int x = 0; x < 50; ++x) {
        script.push_back(0);
        script.push_back(x % 3 == 0 ? 0 : 1);  // row 47 too in every third column
    }
    Map map;
    Mapgen{&map};
    EXPECT_EQ(draws, 150);
    for (int x = 0; x < 50; ++x)
        EXPECT_EQ(column(map, x), withBedrock(tableColumn(15 - x), x % 3 == 0 ? 2 : 1)) << "column " << x;
    EXPECT_EQ(column(map, 16), "dddd" + std::string(44, 's') + "bb");
    EXPECT_EQ(column(map, 20), std::string(48, 's') + "bb");
}

// The heights that the first 50 draws give: the walk from random(15, 25) by
// steps of random(-1, 1), then one pass in place that lowers each one-column
// peak and raises each one-column pit of columns 1 to 48.
std::vector<int> heightsOf(const std::vector<int>& values) {
    std::vector<int> h(50);
    h[0] = 15 + values[0] % 11;
    for (int k = 1; k < 50; ++k) h[k] = h[k - 1] - 1 + values[k] % 3;
    for (int l = 1; l < 49; ++l) {
        if (h[l] > h[l + 1] && h[l] > h[l - 1])
            --h[l];
        else if (h[l] < h[l + 1] && h[l] < h[l - 1])
            ++h[l];
    }
    return h;
}

// Each column is the table's column of the height that the draws give, with
// the bedrock that its own draws give, and the world takes those draws alone.
TEST(Mapgen, EverySeedGivesTheColumnsOfItsDrawsHeightsAndDrawsOnlyForItsBedrock) {
    registerNodes(true);
    for (unsigned seed : {0u, 1u, 2u, 7u, 42u, 1700000000u, 2147483648u, 4294967295u}) {
        for (unsigned offset = 0; offset < 40; ++offset) {
            srand(seed + offset);
            draws = 0;
            drawn.clear();
            Map map;
            Mapgen{&map};
            ASSERT_GE(drawn.size(), 100u);
            const std::vector<int> h = heightsOf(drawn);
            size_t next = 50;
            for (int x = 0; x < 50; ++x) {
                // Row 48 turns to bedrock when random(0, 1) gives 0, row 47
                // then when random(0, 2) does too.
                int extra = 0;
                if (next < drawn.size() && drawn[next++] % 2 == 0)
                    extra = next < drawn.size() && drawn[next++] % 3 == 0 ? 2 : 1;
                ASSERT_EQ(column(map, x), withBedrock(tableColumn(h[x]), extra))
                    << "seed " << seed + offset << " column " << x << " of height " << h[x];
            }
            ASSERT_EQ(draws, static_cast<long>(next)) << "seed " << seed + offset;
        }
    }
}

TEST(Mapgen, WithoutTheModEveryCellIsUnknownAndEveryLookupWarns) {
    registerNodes(false);
    scriptWalk(25, 1);
    for (int x = 0; x < 50; ++x) script.push_back(1);
    Map map;
    testing::internal::CaptureStdout();
    Mapgen{&map};
    std::string log = testing::internal::GetCapturedStdout();
    for (int x = 0; x < 50; ++x) ASSERT_EQ(column(map, x), std::string(50, 'u'));
    // air 2500, grass 50, dirt 200, stone 19 + 18 + ... + 1, bedrock 50.
    size_t lines = 0, air = 0;
    for (size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1)) ++lines;
    for (size_t at = log.find("Node fernwickvale:air not found"); at != std::string::npos;
         at = log.find("Node fernwickvale:air not found", at + 1))
        ++air;
    EXPECT_EQ(lines, 2500u + 50 + 200 + 190 + 50);
    EXPECT_EQ(air, 2500u);
}
