/*
 * Captures standard output around log and compares it byte for byte: a prefix chosen by the level,
 * the global process in brackets, the message and a colour reset.
 */
#include <gtest/gtest.h>

#include <climits>

#include "game.h"

namespace {

std::string logged(const std::string& message, int level) {
    testing::internal::CaptureStdout();
    log(message, level);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Log, EachLevelWritesItsPrefixDirectlyBeforeTheBrackets) {
    process = "SERVER";
    struct Case {
        int level;
        const char* expected;
    } cases[] = {
        {0, "[SERVER]: hello\x1b[0m\n"},
        {1, "\x1b[31mWARNING[SERVER]: hello\x1b[0m\n"},
        {2, "\x1b[31m\x1b[1mERROR[SERVER]: hello\x1b[0m\n"},
        {-1, "\x1b[33mINFO[SERVER]: hello\x1b[0m\n"},
        {3, "[SERVER]: hello\x1b[0m\n"},
        {-2, "[SERVER]: hello\x1b[0m\n"},
        {INT_MAX, "[SERVER]: hello\x1b[0m\n"},
        {INT_MIN, "[SERVER]: hello\x1b[0m\n"},
    };
    // Levels other than 0, 1, 2 and -1 print like level 0, out to both ends of int.
    for (const Case& c : cases) EXPECT_EQ(logged("hello", c.level), c.expected) << "level " << c.level;
}

TEST(Log, MessageIsWrittenUnchangedEvenWhenEmpty) {
    process = "CLIENT";
    EXPECT_EQ(logged("", 0), "[CLIENT]: \x1b[0m\n");
    // The percent sign must come out as it went in, so the message cannot serve as a format
    // string.
    EXPECT_EQ(logged("  50% \x1b[1m\t", 1), "\x1b[31mWARNING[CLIENT]:   50% \x1b[1m\t\x1b[0m\n");
}

TEST(Log, OneArgumentFormEqualsLevelZero) {
    process = "CLIENT";
    std::string levelZero = logged("Loading Map", 0);
    testing::internal::CaptureStdout();
    log("Loading Map");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), levelZero);
}

// Needs a process in which nothing has set the name before; the tests above leave theirs in it.
TEST(Log, BeforeStartUpTheProcessNameIsEmpty) { EXPECT_EQ(logged("early", 0), "[]: early\x1b[0m\n"); }
