// Impact sounds in the four shared slots (the struck thing's sound, then the
// surface's in a second free slot), the silent items, and the key analyser.
#include "player/items_fixture.h"

#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/impact.h"
#include "snd.h"

#include <algorithm>
#include <vector>

namespace {

// Drives the impact-sound routines and checks which sounds start, and in which of the four global
// slots. SetUp empties the slots, gives texture 5 a metal hit sound and marks one prop as an
// object and one as a character; a test then calls a routine and reads the slots back as sound
// numbers through slots(). The slots, the texture table and the sound log outlive a test, so
// TearDown puts the texture back and empties the slots again. The last test leaves the slots alone
// and follows a key through the inventory to the HUD message.
class Impact : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        portSndKillAllSfx(nullptr);
        for (ALSoundState *&s : g_ImpactSfxStates) s = nullptr; // whatever earlier shots left in them
        // The whole entry is saved before its hit sound is changed, so TearDown can write it back
        // in one assignment.
        savedTexture = g_Textures[kTexture];
        g_Textures[kTexture].hitSound = HIT_METAL;  // sounds 72, 240, 239
        crate.type = PROP_TYPE_OBJ;
        guard.type = PROP_TYPE_CHR;
    }
    void TearDown() override {
        g_Textures[kTexture] = savedTexture;
        for (ALSoundState *&s : g_ImpactSfxStates) s = nullptr;
        portSndKillAllSfx(nullptr);
        ItemsTest::TearDown();
    }
    // The sounds in the slots (-1 busy with another, 0 free).
    std::vector<int> slots() {
        std::vector<int> v;
        // The busy marker is tested first, so its address never reaches sndTestSoundNumber, which
        // is only given the other non-null slots.
        for (ALSoundState *s : g_ImpactSfxStates) v.push_back(s == &busy ? -1 : s ? sndTestSoundNumber(s) : 0);
        return v;
    }
    static bool in(int sound, std::initializer_list<int> set) {
        return std::find(set.begin(), set.end(), sound) != set.end();
    }

    static constexpr int kTexture = 5;
    image_entry savedTexture;
    // Only its address matters: it fills a slot without any sound having been started.
    ALSoundState busy = {};

public:
    // Public because the case lambdas reach these through an Impact&, which protected access would
    // refuse inside the derived test class.
    PropRecord crate = {}, guard = {};
};

TEST_F(Impact, TheSurfaceSoundNeedsASecondFreeSlot) {
    recall_joy2_hits_edit_detail_edit_flag(ITEM_WPPK, &crate, kTexture);
    std::vector<int> s = slots();
    EXPECT_TRUE(in(s[0], {27, 28, 29, 30, 35, 36, 37, 38, 39, 40, 41, 42})) << s[0];
    EXPECT_TRUE(in(s[1], {72, 240, 239})) << s[1];
    EXPECT_EQ(hittype, kTexture);
    // A hand-made TearDown and SetUp pair gives the second half empty slots and keeps the calls
    // balanced for the framework's own TearDown.
    TearDown();
    SetUp();
    // With slots 0 to 2 taken, the prop's sound gets slot 3 and the surface's finds none left.
    for (int i = 0; i < 3; i++) g_ImpactSfxStates[i] = &busy;
    recall_joy2_hits_edit_detail_edit_flag(ITEM_WPPK, &crate, kTexture);
    s = slots();
    EXPECT_TRUE(in(s[3], {27, 28, 29, 30, 35, 36, 37, 38, 39, 40, 41, 42})) << "the fourth slot";
    g_ImpactSfxStates[3] = &busy;
    // The earlier hits have already raised the counter, so the check compares against this value
    // and not against 0.
    int started = g_sndTestLog.started;
    recall_joy2_hits_edit_detail_edit_flag(ITEM_WPPK, &crate, kTexture);
    recall_joy2_hits_edit_flag(ITEM_WPPK, &crate.pos, kTexture);
    gunPlayNonPenetratingHitSound(&crate.pos);
    EXPECT_EQ(g_sndTestLog.started, started) << "all four busy: nothing plays";
}

TEST_F(Impact, WhatStrikesChoosesTheSound) {
    struct Case {
        const char *what;
        std::function<void(Impact &)> hit;
        std::initializer_list<int> sounds;  // empty: silent
    } cases[] = {
        {"remote mine on a guard",
         [](Impact &t) { recall_joy2_hits_edit_detail_edit_flag(ITEM_REMOTEMINE, &t.guard, -1); },
         {}},
        {"watch laser on a crate",
         [](Impact &t) { recall_joy2_hits_edit_detail_edit_flag(ITEM_WATCHLASER, &t.crate, kTexture); },
         {}},
        {"watch laser on a wall",
         [](Impact &t) { recall_joy2_hits_edit_flag(ITEM_WATCHLASER, &t.crate.pos, kTexture); },
         {}},
        {"laser on a crate",
         [](Impact &t) { recall_joy2_hits_edit_detail_edit_flag(ITEM_LASER, &t.crate, -1); },
         {91}},
        {"laser on a wall",
         [](Impact &t) { recall_joy2_hits_edit_flag(ITEM_LASER, &t.crate.pos, -1); },
         {92, 93}},
        {"fist on a guard",
         [](Impact &t) { recall_joy2_hits_edit_detail_edit_flag(ITEM_FIST, &t.guard, -1); },
         {47, 48, 49}},
        {"knife on a guard",
         [](Impact &t) { recall_joy2_hits_edit_detail_edit_flag(ITEM_KNIFE, &t.guard, -1); },
         {74}},
        {"bullet in a guard",
         [](Impact &t) { recall_joy2_hits_edit_detail_edit_flag(ITEM_AK47, &t.guard, -1); },
         {69}},
        {"non-penetrating hit", [](Impact &t) { gunPlayNonPenetratingHitSound(&t.crate.pos); }, {70}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (ALSoundState *&s : g_ImpactSfxStates) s = nullptr;
        // Slots keep their sounds between cases, so without this reset a silent case would see the
        // previous one's.
        portSndKillAllSfx(nullptr);
        c.hit(*this);
        std::vector<int> s = slots();
        if (c.sounds.size() == 0) {
            EXPECT_EQ(s, (std::vector<int>{0, 0, 0, 0}));
        } else {
            EXPECT_TRUE(in(s[0], c.sounds)) << s[0];
            EXPECT_EQ(s[1], 0) << "no texture, no surface sound";
        }
    }
}

TEST_F(Impact, TheKeyAnalyserCopiesTheHeldKey) {
    langSetTextForTest(39128, "COPIED\n");
    langSetTextForTest(39129, "NO KEY\n");
    analyzeQVKey();
    EXPECT_STREQ(g_HudMsgBottomText, "NO KEY\n");
    EXPECT_EQ(get_keyanalyzer_flag(), 0);
    static WeaponObjRecord key;
    key = {};
    key.base.obj = 248;
    key.base.header.type = PROPDEF_COLLECTABLE;
    PropRecord prop = {};
    prop.type = PROP_TYPE_WEAPON;
    prop.weapon = &key.base;
    jarninvAddPropToInv(&prop);
    analyzeQVKey();
    EXPECT_STREQ(g_HudMsgBottomText, "COPIED\n");
    EXPECT_EQ(get_keyanalyzer_flag(), 1);
    EXPECT_EQ(g_sndTestLog.lastSound, 245);
    EXPECT_EQ(g_CurrentPlayer->hands[GUNRIGHT].weapon_current_animation, GUN_ANIM_STATE_SWITCH_LOWER);
    EXPECT_EQ(g_CurrentPlayer->hands[GUNRIGHT].weapon_next_weapon, ITEM_KELDAROTHKEY);
    // The ring holds the address of prop, a local, so it is emptied before prop goes out of scope.
    jarninvReinitInv();
}

}  // namespace
