// The texture fixture with the pack folders (Data/Textures/Base and
// Options) in a temporary program folder and the pack registry emptied.
#pragma once

#include "model/texture_fixture.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "port_paths.h"
#include "port_texpack.h"
#include "test_root.h"

// Pack folders in a temporary program folder, which is the current folder
// too while the test runs (the tests write the packs by relative names).
class TexPack : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        char tmpl[] = "/tmp/qv_texpack_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        portRootTestSet((dir + "/").c_str());
        mkdir("Data", 0755);
        mkdir("Data/Textures", 0755);
        mkdir("Data/Textures/Base", 0755);
        mkdir("Data/Textures/Options", 0755);
        portTexPackResetForTest();
    }
    void TearDown() override {
        portTexPackResetForTest();
        testRootReset();
        if (chdir(oldCwd) != 0) ADD_FAILURE() << "cannot return to " << oldCwd;
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
        TextureTest::TearDown();
    }
    static void write(const char *path, const std::vector<uint8_t> &b) {
        FILE *f = fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
    }
    std::string dir;
    char oldCwd[4096];
};
