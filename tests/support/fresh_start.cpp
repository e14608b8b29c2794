// Linked into every unit test program: each test starts as a new process
// would, with an empty registry and no process name, whether the cases run
// one per process (as ctest runs them) or all in one.
#include <gtest/gtest.h>

#include "game.h"
#include "registry_reset.h"

namespace {

class FreshStart : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        resetRegistry();
        process.clear();
    }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return true;
}();

}  // namespace
