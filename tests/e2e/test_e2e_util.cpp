// The end-to-end helpers clean up after themselves: a full test run leaves
// nothing in the temporary folder.
#include <gtest/gtest.h>

#include "e2e/e2e_util.h"

#include <stdlib.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(E2eUtil, RemovingTheProgramFolderTakesItsPrivateParentAndWhatLiesThere) {
    const std::string game = e2eMakeProgramDir();
    ASSERT_FALSE(game.empty());
    const fs::path parent = fs::path(game).parent_path();
    e2eWriteFile((parent / "beside.z64").string(), "an image a test put beside the program folder");
    e2eRemoveDir(game);
    EXPECT_FALSE(fs::exists(parent));
}

TEST(E2eUtil, AnyOtherFolderLosesOnlyItself) {
    char tmpl[] = "/tmp/qvmp-keep-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path top = tmpl;
    fs::create_directory(top / "game");
    e2eWriteFile((top / "game" / "file").string(), "x");
    e2eWriteFile((top / "kept").string(), "x");
    e2eRemoveDir((top / "game").string());
    EXPECT_FALSE(fs::exists(top / "game"));
    EXPECT_TRUE(fs::exists(top / "kept"));
    fs::remove_all(top);
}
