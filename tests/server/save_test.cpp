/*
 * Tests what save() leaves on disk for a Map and how a SafeFolder treats a PendingFile, both with
 * real files in scratch folders. The map tests register nodes, point all 2500 cells at them and
 * compare world/map with text built by hand. The paths are relative, so the working directory of
 * the whole process is changed before anything is saved or opened.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "map.h"
#include "node.h"
#include "safe_file.h"
#include "save.h"
#include "scratch.h"

namespace {

// The scratch folder is static because the process stays in it after the call. The 20000 bytes
// written first are more than a map needs (5050 when every id has one digit), so a leftover tail
// of the old file would show.
std::string saved(Map& map) {
    static Scratch scratch;
    scratch.makeDirectory("world");
    EXPECT_EQ(chdir(scratch.path().c_str()), 0);
    scratch.write("world/map", std::string(20000, 'x'));
    EXPECT_TRUE(save(&map));
    EXPECT_EQ(scratch.listing("world"), "map\n");
    return scratch.read("world/map");
}

}  // namespace

TEST(Save, WritesOneLinePerColumnOfSpaceEndedIds) {
    Node* unknown = Node::create("unknown", 0, 0, 0);
    // Ids follow the order of creation, unknown being 0 and m:2 being 2. The indices into nodelist
    // below rely on an empty registry at the start.
    for (int i = 1; i < 1000; ++i) Node::create("m:" + std::to_string(i), 0, 0, 0);
    Map map;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) map.setNode(x, y, unknown);
    map.setNode(3, 17, nodelist[2]);
    map.setNode(0, 0, nodelist[999]);
    map.setNode(49, 49, nodelist[10]);
    std::string zeros;
    for (int y = 0; y < 50; ++y) zeros += "0 ";
    std::string expected;
    for (int x = 0; x < 50; ++x) {
        std::string line = zeros;
        if (x == 0) line.replace(0, 1, "999");
        // An entry takes two characters, so entry 17 begins at offset 34. A wider id shifts the
        // rest of its line, which is harmless with one change per line.
        if (x == 3) line[2 * 17] = '2';
        if (x == 49) line.replace(2 * 49, 1, "10");
        expected += line + "\n";
    }
    EXPECT_EQ(saved(map), expected);
}

TEST(Save, AnAllUnknownMapReplacesALongerFileWhole) {
    Node* unknown = Node::create("unknown", 0, 0, 0);
    Map map;
    for (int x = 0; x < 50; ++x)
        for (int y = 0; y < 50; ++y) map.setNode(x, y, unknown);
    std::string line;
    for (int y = 0; y < 50; ++y) line += "0 ";
    std::string expected;
    for (int x = 0; x < 50; ++x) expected += line + "\n";
    EXPECT_EQ(saved(map), expected);
}

// Where the file system makes no unnamed files, a pending file has a
// temporary name from the start, locked so that no other run removes it.
// Its owner discards it unless it is put in place.
TEST(SafeFolder, WithoutUnnamedFilesAPendingFileHasALockedTemporaryName) {
    Scratch scratch;
    scratch.makeDirectory("world");
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    SafeFolder world;
    ASSERT_FALSE(world.open("world", "world", false, FolderAbilities{false, true}));
    // The discarding pass comes first, since a committed seed would still be listed in a later
    // pass.
    for (bool kept : {false, true}) {
        {
            PendingFile file;
            ASSERT_FALSE(world.begin("seed", file));
            ASSERT_EQ(file.temporaryName().size(), std::string(".seed.fernwickvale-tmp.XXXXXX").size());
            EXPECT_EQ(scratch.listing("world"), file.temporaryName() + "\n");
            // A flock lock belongs to the open file description, so a second open conflicts with
            // it even within one process.
            int other = open(scratch.at("world/" + file.temporaryName()).c_str(), O_RDONLY);
            ASSERT_GE(other, 0);
            EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the pending file is not locked";
            close(other);
            fputs("42", file.stream());
            ASSERT_FALSE(SafeFolder::finish(file));
            // Moved, the file stays pending under its new owner.
            PendingFile owner = std::move(file);
            EXPECT_EQ(scratch.listing("world"), owner.temporaryName() + "\n");
            if (kept) {
                ASSERT_FALSE(world.commit({&owner}));
                EXPECT_EQ(scratch.read("world/seed"), "42");
            }
        }
        // A pending file that goes away without being put in place leaves nothing.
        EXPECT_EQ(scratch.listing("world"), kept ? "seed\n" : "");
    }
}
