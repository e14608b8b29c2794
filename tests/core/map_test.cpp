/*
 * Checks that a map starts empty, returns the node last set in a cell and ignores positions
 * outside its 50 by 50 grid.
 */
#include <gtest/gtest.h>

#include "map.h"
#include "node.h"

TEST(Map, NewMapIsEmptyEverywhere) {
    Map map;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) EXPECT_EQ(map.getNode(x, y), nullptr) << x << "," << y;
}

TEST(Map, CornersAreStoredAndReadBackAndTheLastSetWins) {
    Node* a = Node::create("t:a", 0, 0, 0);
    Node* b = Node::create("t:b", 0, 0, 0);
    Map map;
    int corners[][2] = {{0, 0}, {49, 0}, {0, 49}, {49, 49}};
    for (auto& c : corners) map.setNode(c[0], c[1], a);
    for (auto& c : corners) EXPECT_EQ(map.getNode(c[0], c[1]), a);
    map.setNode(49, 0, b);
    EXPECT_EQ(map.getNode(49, 0), b);
    // Setting null empties the cell again.
    map.setNode(49, 0, nullptr);
    EXPECT_EQ(map.getNode(49, 0), nullptr);
    EXPECT_EQ(map.getNode(0, 0), a);
}

TEST(Map, PositionsOutsideTheGridNeverReachACell) {
    Node* a = Node::create("t:a", 0, 0, 0);
    Node* b = Node::create("t:b", 0, 0, 0);
    Map map;
    // With a in every cell, a single stray write of b shows in the last loop.
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) map.setNode(x, y, a);
    // (0, 50) and (1, -1) share an element number with (1, 0) and (0, 49).
    int outside[][2] = {{-1, 0}, {50, 0}, {0, -1}, {0, 50}, {1, -1}, {49, 50}, {50, 49}, {-2147483647 - 1, 0}};
    // Counting elements as 50 * x + y, (0, 50) gives 50, just as (1, 0) does, so x and y each need
    // their own range check.
    for (auto& p : outside) {
        map.setNode(p[0], p[1], b);
        EXPECT_EQ(map.getNode(p[0], p[1]), nullptr) << p[0] << "," << p[1];
    }
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) ASSERT_EQ(map.getNode(x, y), a) << x << "," << y;
}
