// The rank line's buffer: a long ROM text is cut to the line, never past it
// (run under the address sanitizer), and is never read as a format.
#include <gtest/gtest.h>

#include "mpsetup_fixture.h"

#include "game/menu/lang.h"
#include "game/menu/mpscores.h"
#include "game/player/player.h"

#include <memory>
#include <string.h>
#include <string>

namespace {

class MpRankBuffer : public MpSetupTest {
  protected:
    void TearDown() override {
        langSetTextForTest(0, nullptr);
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        MpSetupTest::TearDown();
    }
};

TEST_F(MpRankBuffer, ALongTextIsCutToFortySevenCharacters) {
    match(2);
    memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
    const std::string longText(200, 'R');
    langSetTextForTest(MP_RANK_TEXT_FIRST, longText.c_str());
    // An exact heap block, so a write past it is caught.
    std::unique_ptr<char[]> buf(new char[MP_RANK_BUFFER_BYTES]);
    memset(buf.get(), 'x', MP_RANK_BUFFER_BYTES);
    write_playerrank_to_buffer(buf.get(), 0);
    EXPECT_EQ(strlen(buf.get()), (size_t)(MP_RANK_BUFFER_BYTES - 1));
    EXPECT_EQ(std::string(buf.get()), longText.substr(0, MP_RANK_BUFFER_BYTES - 1));
}

TEST_F(MpRankBuffer, ConversionsInTheTextAreCopiedAsTheyAre) {
    match(2);
    memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
    langSetTextForTest(MP_RANK_TEXT_FIRST, "%s%n%d 100%");
    char buf[MP_RANK_BUFFER_BYTES] = "";
    write_playerrank_to_buffer(buf, 1);
    EXPECT_STREQ(buf, "%s%n%d 100%");
}

} // namespace
