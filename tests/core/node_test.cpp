#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "expected_log.h"
#include "game.h"
#include "node.h"
#include "registry_reset.h"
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

const std::string MISSING_WARNING = serverWarning("Node m:stone not found");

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
    Node* a = Node::create("m:a", 1, 2, 3);
    Node* b = Node::create("m:b", 4, 5, 6);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(nextid, 3);
    EXPECT_EQ(Node::getNodeById(nextid - 1), b);
    EXPECT_EQ(Node::getNodeById(nextid), nodelist[0]);
}

TEST(Registry, EveryFailedNameLookupWarnsOnceAndYieldsUnknown) {
    startWithoutMods();
    Node::create("m:Stone", 0, 0, 0);
    Node::create("m:stone ", 0, 0, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeByName("m:stone"), nodelist[0]);
    EXPECT_EQ(Node::getNodeByName("m:stone"), nodelist[0]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(MISSING_WARNING) + MISSING_WARNING);
}

TEST(Registry, DuplicateNamesKeepTheirOwnIdsAndTheLowerIdWinsByName) {
    startWithoutMods();
    Node* first = Node::create("m:a", 10, 0, 0);
    Node* second = Node::create("m:a", 20, 0, 0);
    EXPECT_EQ(Node::getNodeById(first->id), first);
    EXPECT_EQ(Node::getNodeById(second->id), second);
    EXPECT_EQ(Node::getNodeByName("m:a"), first);
}

// Two nodes are one when their ids are, whatever their names and colours:
// a node of another name and colour but the same id is equal, one of the
// same name and colour but another id is not.
TEST(Registry, NodesAreEqualExactlyWhenTheirIdsAre) {
    startWithoutMods();
    Node* node = Node::create("m:a", 10, 20, 30);
    Node* twin = Node::create("m:a", 10, 20, 30);
    Node sameId = *node;
    sameId.name = "m:b";
    sameId.red = 1.0f;
    EXPECT_TRUE(*node == node);
    EXPECT_TRUE(*node == &sameId);
    EXPECT_FALSE(*node == twin);
}

TEST(Registry, ComponentsAreDividedBy255WithoutClamping) {
    Node* node = Node::create("m:a", 0, 255, 128);
    EXPECT_EQ(node->red, 0.0f);
    EXPECT_EQ(node->green, 1.0f);
    EXPECT_EQ(node->blue, 128.0f / 255.0f);
    Node* odd = Node::create("m:b", -15, 510, 51);
    EXPECT_EQ(odd->red, -15.0f / 255.0f);
    EXPECT_EQ(odd->green, 2.0f);
}

TEST(Registry, DumpWritesAnInfoLineAndFiveTabLedLines) {
    startWithoutMods();
    Node* node = Node::create("m:odd name", 51, 128, 255);
    testing::internal::CaptureStdout();
    nodelist[0]->nmap();
    node->nmap();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\x1b[33mINFO[SERVER]: Nodemap for unknown:\x1b[0m\n"
              "\tName: unknown\n\tId: 0\n\tRed: 0\n\tGreen: 0\n\tBlue: 0\n"
              "\x1b[33mINFO[SERVER]: Nodemap for m:odd name:\x1b[0m\n"
              "\tName: m:odd name\n\tId: 1\n\tRed: 0.2\n\tGreen: 0.501961\n\tBlue: 1\n");
}

TEST(Registry, AFullRegistryMakesNoNodeAndSaysSoWithAnError) {
    startWithoutMods();
    for (int i = 1; i < NODE_CAPACITY; ++i) Node::create("m:n" + std::to_string(i), 0, 0, 0);
    ASSERT_EQ(nextid, NODE_CAPACITY);
    Node* last = nodelist[NODE_CAPACITY - 1];
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::create("m:extra", 1, 2, 3), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\x1b[31m\x1b[1mERROR[SERVER]: Node m:extra not registered: the registry is full (1000 "
              "nodes)\x1b[0m\n");
    EXPECT_EQ(nextid, NODE_CAPACITY);
    EXPECT_EQ(nodelist[NODE_CAPACITY - 1], last);
    EXPECT_EQ(Node::getNodeById(999), last);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeByName("m:extra"), nodelist[0]);
    testing::internal::GetCapturedStdout();
}

TEST(Registry, LookupsBeforeStartUpEndWithNoNode) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeByName("m:a"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\x1b[31mWARNING[]: Node m:a not found\x1b[0m\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeById(3), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\x1b[31mWARNING[]: Node unknown not found\x1b[0m\n");
}

// The scan compares a key made of each name's length and last byte before
// the name itself; names that share those, or differ only inside, must still be
// told apart, and the lowest id must still win, in every slot of a full table.
TEST(Registry, AFullTableOfLookAlikeNamesFindsEachByAPlainScan) {
    startWithoutMods();
    std::vector<std::string> names = {"unknown"};
    auto add = [&](const std::string& name) {
        names.push_back(name);
        Node::create(name, 0, 0, 0);
    };
    add("");
    add("a");
    add("ab");
    add("abc");
    add("abcd");
    add(std::string("a\0c", 3));
    add(std::string(256, 'x'));  // a length past 255: the key keeps its low byte, 0 like ""'s
    add(std::string(300, 'x'));
    add(std::string(300, 'x') + "y");
    for (int i = 0; nextid < NODE_CAPACITY; ++i) {
        // Same length and first bytes, different middle. The last byte runs
        // through 131 values, more than the slots the scan compares at once,
        // so each name is the only one with its length and last byte among
        // its neighbours: a scan that passed over any slot would miss the
        // name there. Every 131st slot has the same two, a look-alike to pass
        // over. Every seventh name repeats an earlier one, which keeps the
        // lower id.
        int n = i % 7 == 6 ? i - 3 : i;
        std::string middle = std::to_string(n);
        add("fernwick" + std::string(6 - middle.size(), '0') + middle + ":ai" + static_cast<char>('!' + n % 131));
    }
    auto plainScan = [&](const std::string& name) {
        for (size_t id = 0; id < names.size(); ++id)
            if (names[id] == name) return static_cast<int>(id);
        return 0;
    };
    testing::internal::CaptureStdout();
    for (const std::string& name : names) EXPECT_EQ(Node::getNodeByName(name)->id, plainScan(name)) << name;
    for (const std::string& missing : {std::string("abcde"), std::string(257, 'x'), std::string("fernwick999999:ai!"),
                                       std::string("a\0d", 3), std::string("unknowN")})
        EXPECT_EQ(Node::getNodeByName(missing)->id, 0) << missing;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\x1b[31mWARNING[SERVER]: Node abcde not found\x1b[0m\n\x1b[31mWARNING[SERVER]: Node " +
                  std::string(257, 'x') +
                  " not found\x1b[0m\n\x1b[31mWARNING[SERVER]: Node fernwick999999:ai! not found\x1b[0m\n" +
                  "\x1b[31mWARNING[SERVER]: Node " + std::string("a\0d", 3) + " not found\x1b[0m\n" +
                  "\x1b[31mWARNING[SERVER]: Node unknowN not found\x1b[0m\n");
}

// The slots after the last node still hold the keys of nodes that an
// emptied registry had (the fuzzers and benchmarks empty it between runs): a
// lookup reads no node there.
TEST(Registry, ALookupReadsNoSlotAfterTheLastNode) {
    startWithoutMods();
    for (int i = 0; i < 40; ++i) Node::create("m:gone", 0, 0, 0);
    resetRegistry();
    startWithoutMods();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Node::getNodeByName("m:gone"), nodelist[0]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\x1b[31mWARNING[SERVER]: Node m:gone not found\x1b[0m\n");
}
