// What a re-run of the test program for one test inherits of the parent's
// environment: never the parent's share of a sharded run.
#include "test_child.h"

#include <gtest/gtest.h>

namespace {

TEST(TestChildEnv, AChildDropsTheShareOfAShardedRunAndTheHarnessOwnVariables) {
    struct Case {
        const char *entry;
        bool inherited;
    } cases[] = {
        {"GTEST_TOTAL_SHARDS=4", false},
        {"GTEST_SHARD_INDEX=2", false},
        {"GTEST_SHARD_STATUS_FILE=/tmp/status", false},
        {"QVTEST_CHILD_CALL=1", false},
        {"QVTEST_CHILD_FOLDER=/tmp/x", false},
        {"GTEST_TOTAL_SHARDS_OTHER=1", true},
        {"GTEST_SHUFFLE=1", true},
        {"QVTEST_E2E_LEDGER=/tmp/ledger", true},
        {"GALLIUM_OVERRIDE_CPU_CAPS=sse2", true},
        {"PATH=/usr/bin", true},
    };
    for (const Case &c : cases) EXPECT_EQ(testChildInherits(c.entry), c.inherited) << c.entry;
}

} // namespace
