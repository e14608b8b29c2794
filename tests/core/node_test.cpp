#include <gtest/gtest.h>

#include <unistd.h>

#include "game.h"
#include "node.h"
#include "scratch.h"

namespace {

// Start-up in an empty working directory: only "unknown" is registered.
void startWithoutMods() {
    static Scratch scratch;
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    testing::internal::CaptureStdout();
    GameInit("SERVER");
    testing::internal::GetCapturedStdout();
}

const char* const MISSING_WARNING = "\x1b[31mWARNING[SERVER]: Node m:stone not found\x1b[0m\n";

}  // namespace

TEST(Registry, AfterStartUpWithoutModsOnlyUnknownIsRegisteredAndIdLookupsAreSilent) {
    startWithoutMods();
    EXPECT_EQ(nextid, 1);
    Node* unknown = nodelist[0];
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->name, "unknown");
    EXPECT_EQ(unknown->id, 0);
    testing::internal::CaptureStdout();
    for (int id : {0, 1, -1, 999, 1000, -2147483647 - 1}) EXPECT_EQ(Node::getNodeById(id), unknown) << id;
    EXPECT_EQ(Node::getNodeByName("unknown"), unknown);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Registry, IdsAreDenseInCreationOrder) {
    startWithoutMods();
    Node* a = new Node("m:a", 1, 2, 3);
    Node* b = new Node("m:b", 4, 5, 6);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(nextid, 3);
    EXPECT_EQ(Node::getNodeById(nextid - 1), b);
    EXPECT_EQ(Node::getNodeById(nextid), nodelist[0]);
}

TEST(Registry, EveryFailedNameLookupWarnsOnceAndYieldsUnknown) {
    startWithoutMods();
    new Node("m:Stone", 0, 0, 0);
    new Node("m:stone ", 0, 0, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeByName("m:stone"), nodelist[0]);
    EXPECT_EQ(Node::getNodeByName("m:stone"), nodelist[0]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(MISSING_WARNING) + MISSING_WARNING);
}

TEST(Registry, DuplicateNamesKeepTheirOwnIdsAndTheLowerIdWinsByName) {
    startWithoutMods();
    Node* first = new Node("m:a", 10, 0, 0);
    Node* second = new Node("m:a", 20, 0, 0);
    EXPECT_EQ(Node::getNodeById(first->id), first);
    EXPECT_EQ(Node::getNodeById(second->id), second);
    EXPECT_EQ(Node::getNodeByName("m:a"), first);
    EXPECT_TRUE(*first == first);
    EXPECT_FALSE(*first == second);
}

TEST(Registry, ComponentsAreDividedBy255WithoutClamping) {
    Node* node = new Node("m:a", 0, 255, 128);
    EXPECT_EQ(node->red, 0.0f);
    EXPECT_EQ(node->green, 1.0f);
    EXPECT_EQ(node->blue, 128.0f / 255.0f);
    Node* odd = new Node("m:b", -15, 510, 51);
    EXPECT_EQ(odd->red, -15.0f / 255.0f);
    EXPECT_EQ(odd->green, 2.0f);
}

TEST(Registry, DumpWritesAnInfoLineAndFiveTabLedLines) {
    startWithoutMods();
    Node* node = new Node("m:odd name", 51, 128, 255);
    testing::internal::CaptureStdout();
    nodelist[0]->nmap();
    node->nmap();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\x1b[33mINFO[SERVER]: Nodemap for unknown:\x1b[0m\n"
              "\tName: unknown\n\tId: 0\n\tRed: 0\n\tGreen: 0\n\tBlue: 0\n"
              "\x1b[33mINFO[SERVER]: Nodemap for m:odd name:\x1b[0m\n"
              "\tName: m:odd name\n\tId: 1\n\tRed: 0.2\n\tGreen: 0.501961\n\tBlue: 1\n");
}

TEST(Registry, AFullRegistryRefusesTheNodeWithAnErrorAndKeepsItsTable) {
    startWithoutMods();
    for (int i = 1; i < NODE_CAPACITY; ++i) new Node("m:n" + std::to_string(i), 0, 0, 0);
    ASSERT_EQ(nextid, NODE_CAPACITY);
    Node* last = nodelist[NODE_CAPACITY - 1];
    testing::internal::CaptureStdout();
    Node* refused = new Node("m:extra", 1, 2, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\x1b[31m\x1b[1mERROR[SERVER]: Node m:extra not registered: the registry is full (1000 "
              "nodes)\x1b[0m\n");
    EXPECT_EQ(refused->id, -1);
    EXPECT_EQ(nextid, NODE_CAPACITY);
    EXPECT_EQ(nodelist[NODE_CAPACITY - 1], last);
    EXPECT_EQ(Node::getNodeById(999), last);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeByName("m:extra"), nodelist[0]);
    testing::internal::GetCapturedStdout();
    delete refused;
}

TEST(Registry, LookupsBeforeStartUpEndWithNoNode) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeByName("m:a"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\x1b[31mWARNING[]: Node m:a not found\x1b[0m\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeById(3), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\x1b[31mWARNING[]: Node unknown not found\x1b[0m\n");
}
