// The players' third-person bodies on stage 33 of the test cartridge: built
// through the characters' body routine, in the hand buffers in solo and from
// the shared files in a match, each standing as a character of its own that
// holds the player's weapon.
#include "level/level_fixture.h"

#include "game/chr/chr.h"
#include "game/chr/chrbody.h"
#include "game/files/file.h"
#include "game/model/modeltypes.h"
#include "game/player/items.h"
#include "game/player/jarnpause.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "romdata.h"

#include "../../tools/testcart_envrooms.h"

namespace {

class PlayerBodyModels : public LevelTest {
protected:
    // Whether the cartridge holds the prop model of the item's pickup.
    static bool weaponModelServed(s32 item) {
        const s32 model = getPropForHeldItem(item);
        const char *name = model >= 0 ? soloCharFileName(SOLO_CHAR_FILE_PROP, model) : nullptr;
        const s32 index = name ? fileGetIndex(name) : 0;
        return index > 0 && romdataFileServed(index);
    }
    // Each player's body is a character of its own, standing, numbered as
    // run-time characters are, holding the weapon when its model exists.
    static void expectBodies(int players, s32 item) {
        for (int n = 0; n < players; n++) {
            SCOPED_TRACE(n);
            set_cur_player(n);
            player *p = g_CurrentPlayer;
            ASSERT_NE(p->bodyModel, nullptr);
            ChrRecord *chr = chrFromProp(p->prop);
            ASSERT_NE(chr, nullptr);
            EXPECT_EQ(p->prop->type, PROP_TYPE_VIEWER);
            EXPECT_EQ(p->prop->chr, chr);
            EXPECT_EQ(chr->model, p->bodyModel);
            EXPECT_EQ(chr->actiontype, ACT_STAND);
            EXPECT_GE(chr->chrnum, 5000);
            EXPECT_EQ(p->registeredroom, -1) << "the character's rooms stand in for the player's";
            const ChrModelFileRecord *row = chrBodyRow(players == 1 ? 23 : get_player_mp_char_body(n));
            ASSERT_NE(row, nullptr);
            EXPECT_FLOAT_EQ(p->bodyModel->scale, 0.1f * row->scale * SOLO_CHAR_SCALE);
            if (weaponModelServed(item)) {
                EXPECT_NE(chr->weapons_held[0], nullptr);
            }
        }
        // Two bodies never share a character or a model.
        if (players > 1) {
            EXPECT_NE(g_playerPointers[0]->bodyModel, g_playerPointers[1]->bodyModel);
            EXPECT_NE(chrFromProp(g_playerPointers[0]->prop), chrFromProp(g_playerPointers[1]->prop));
        }
    }
};

TEST_F(PlayerBodyModels, SoloBodyIsBuiltInTheRightHandsBuffer) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_ENV_FOG_STAGE, 1);
    set_cur_player(0);
    player *p = g_CurrentPlayer;
    ASSERT_NE(p->prop, nullptr);
    p->jarntype = 0;  // the costume of body 23
    p->hands[GUNRIGHT].weaponnum = ITEM_WPPK;
    u8 *buffer = getPlayerWeaponBufferForHand(GUNRIGHT);
    ASSERT_NE(buffer, nullptr);
    solo_char_load();
    expectBodies(1, ITEM_WPPK);
    const u8 *model = (const u8 *)p->bodyModel;
    EXPECT_GE(model, buffer);
    EXPECT_LT(model, buffer + SOLO_CHAR_BUFFER_BYTES);
    EXPECT_EQ((model - buffer) % SOLO_CHAR_ALIGN, 0);
    EXPECT_EQ(p->hand_item[GUNRIGHT], ITEM_UNARMED) << "the hands give up their buffers";
    // A second call refreshes the body that stands: no second character.
    ChrRecord *chr = chrFromProp(p->prop);
    const s16 num = chr->chrnum;
    solo_char_load();
    EXPECT_EQ(chrFromProp(p->prop), chr);
    EXPECT_EQ(chr->chrnum, num);
}

TEST_F(PlayerBodyModels, MatchBodiesAreBuiltAtTheirFirstLife) {
    LEVEL_NEEDS_TEST_CART();
    load(TC_ENV_FOG_STAGE, 2);
    expectBodies(2, g_playerPointers[0]->hands[GUNRIGHT].weaponnum);
}

}  // namespace
