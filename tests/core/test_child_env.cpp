// What a re-run of the test program for one test inherits of the parent's
// environment: never the parent's share of a sharded run.
#include "test_child.h"

#include "port_video.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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
        {"QV_NOMSGBOX=1", true},
    };
    for (const Case &c : cases) EXPECT_EQ(testChildInherits(c.entry), c.inherited) << c.entry;
}

// An error box in a test process would wait for a click: the test program
// turns them off for itself and its children. The dialog helper found first
// on the path here only notes that it was started.
TEST(TestChildEnv, NoErrorBoxIsShownByTheTestProgram) {
    EXPECT_STREQ(getenv("QV_NOMSGBOX"), "1");
    char dir[] = "/tmp/qvtest-nobox-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string marker = std::string(dir) + "/shown";
    const std::string helper = std::string(dir) + "/zenity";
    FILE *f = fopen(helper.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "#!/bin/sh\ntouch '%s'\nexit 1\n", marker.c_str());
    fclose(f);
    chmod(helper.c_str(), 0755);
    const char *was = getenv("PATH");
    const std::string saved = was ? was : "";
    setenv("PATH", (std::string(dir) + ":" + saved).c_str(), 1);
    portShowErrorBox("qv_tests", "no box");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "an error box was shown";
    unlink(marker.c_str());
    unlink(helper.c_str());
    rmdir(dir);
}

} // namespace
