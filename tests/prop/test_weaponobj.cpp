// Weapon objects made at run time: the 30 slots and the order they are
// reused in, a full hand giving everything back, model numbers out of the
// table refused, hats by model, the thrown-weapon search, and the boxes an
// ammunition crate spills as it is destroyed.
#include <gtest/gtest.h>

#include "level/stan_fixture.h"
#include "prop/box_model.h"
#include "prop/prop_fixture.h"

#include "game/chr/chr.h"
#include "game/model/modelinst.h"
#include "game/prop/alarm.h"
#include "game/prop/objdamage.h"
#include "game/chr/chrshothit.h"
#include "game/prop/objinit.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/propmodels.h"
#include "game/prop/setup.h"
#include "game/prop/setupfile.h"
#include "game/prop/weaponobj.h"
#include "random.h"
#include "snd.h"

#include <string.h>

#include <deque>
#include <string>

namespace {

// A model number whose table row the tests borrow.
const s32 kWeaponModel = 6;

class WeaponObj : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        // No stage's setup: its objects would be taken for reuse before a slot.
        memset(&g_CurrentSetup, 0, sizeof g_CurrentSetup);
        propModelHeader(0); // the table filled before a row is borrowed
        savedRow = PitemZ_entries[kWeaponModel];
        PitemZ_entries[kWeaponModel] = {&model.header, "PtestoneZ", 1.0f};
        modelmgrResetSlotCounts();
        modelmgrAllocateModelSlots(48);
        weaponPoolsReset();
        projectilesReset();
        clock_drawn_flag = CLOCK_HIDDEN_START;
        chrHitLogResetForTest();
        randomSetSeed(5);
    }
    void TearDown() override {
        weaponPoolsReset();
        projectilesReset();
        clock_drawn_flag = CLOCK_HIDDEN_START;
        chrHitLogResetForTest();
        PitemZ_entries[kWeaponModel] = savedRow;
        modelmgrResetSlotCounts();
        // The sounds the objects started stop with the test.
        portSndKillAllSfx(nullptr);
    }
    static s32 freeProps() {
        s32 n = 0;
        for (PropRecord *p = g_FreeProps; p && n <= PROP_POOL_SIZE; p = p->prev) n++;
        return n;
    }
    // A weapon lying in view at (x, 0, 0).
    WeaponObjRecord *lying(s32 item, f32 x) {
        ObjectRecord *obj = create_new_item_instance_of_model(kWeaponModel, item);
        EXPECT_NE(obj, nullptr);
        if (!obj) return nullptr;
        obj->prop->pos = obj->runtime_pos = {{x, 0.0f, 0.0f}};
        obj->prop->flags |= PROPFLAG_ONSCREEN;
        chrpropActivate(obj->prop);
        return (WeaponObjRecord *)obj;
    }
    ScopedPropPool pool{4};
    BoxModel model{-5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f, 5.0f, 1};
    ItemModelFileRecord savedRow = {};
};

TEST_F(WeaponObj, SlotsAreReusedLeastRecentlyTakenFirstAndHeldWeaponsNever) {
    for (int i = 0; i < WEAPON_SLOTS; i++) {
        WeaponObjRecord *w = lying(ITEM_WPPK, (f32)i);
        ASSERT_EQ(w, &g_WeaponSlots[i]);
        EXPECT_EQ(w->base.prop->type, PROP_TYPE_WEAPON);
        EXPECT_EQ(w->timer, -1);
        EXPECT_EQ(w->LinkedWeaponType, -1);
        EXPECT_EQ(w->base.damage, 1000.0f);
    }
    EXPECT_EQ(g_NextWeaponSlot, 0);
    // All in view and none to reuse from the setup: a thrown knife takes the
    // first after the cursor.
    WeaponObjRecord *knife = lying(ITEM_THROWKNIFE, 100.0f);
    EXPECT_EQ(knife, &g_WeaponSlots[0]);
    EXPECT_EQ(knife->weaponnum, ITEM_THROWKNIFE);
    EXPECT_EQ(g_NextWeaponSlot, 1);
    // Slot 1 is held by a character: passed over. Slot 2 is in flight.
    PropRecord *body = chrpropAllocate();
    body->type = PROP_TYPE_CHR;
    chrpropReparent(g_WeaponSlots[1].base.prop, body);
    g_WeaponSlots[2].base.runtime_bitflags |= RUNTIMEBITFLAG_HASPROJECTILE;
    EXPECT_EQ(lying(ITEM_WPPK, 0.0f), &g_WeaponSlots[3]);
    // One out of view is preferred to the next in view.
    g_WeaponSlots[20].base.prop->flags &= (u8)~PROPFLAG_ONSCREEN;
    EXPECT_EQ(lying(ITEM_WPPK, 0.0f), &g_WeaponSlots[20]);
    EXPECT_EQ(g_NextWeaponSlot, 21);
    g_WeaponSlots[2].base.runtime_bitflags &= ~RUNTIMEBITFLAG_HASPROJECTILE;
}

TEST_F(WeaponObj, AFullHandGivesEverythingBack) {
    ChrRecord chr = {};
    PropRecord *held = chrpropAllocate();
    chr.weapons_held[0] = held;
    const s32 props = freeProps();
    EXPECT_EQ(something_with_generating_object(&chr, kWeaponModel, ITEM_WPPK, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(freeProps(), props) << "the prop went back";
    for (const WeaponObjRecord &w : g_WeaponSlots) EXPECT_EQ(w.base.prop, nullptr);
    EXPECT_EQ(chr.weapons_held[0], held);
    // The left hand is free: the weapon goes there, paired with the right.
    WeaponObjRecord *right = lying(ITEM_WPPK, 0.0f);
    chr.weapons_held[0] = right->base.prop;
    PropRecord *left = something_with_generating_object(
        &chr, kWeaponModel, ITEM_WPPK, PROPFLAG_WEAPON_LEFTHANDED | PROPFLAG_IS_DOUBLE, nullptr, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(chr.weapons_held[1], left);
    WeaponObjRecord *lw = (WeaponObjRecord *)left->weapon;
    EXPECT_TRUE(lw->base.flags & PROPFLAG_ASSIGNEDTOCHR);
    EXPECT_EQ(lw->dualweapon, &right->base);
    EXPECT_EQ(right->dualweapon, &lw->base);
    EXPECT_EQ(right->LinkedWeaponType, ITEM_WPPK);
}

TEST_F(WeaponObj, ModelNumbersOutsideTheTableAreRefused) {
    ChrRecord chr = {};
    for (s32 model : {-1, 340, 999}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(something_with_generating_object(&chr, model, ITEM_WPPK, 0, nullptr, nullptr), nullptr);
        EXPECT_EQ(create_new_item_instance_of_model(model, ITEM_WPPK), nullptr);
        EXPECT_EQ(hatCreateForChr(&chr, model, 0), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("something_with_generating_object: BAD propid=" + std::to_string(model)),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("create_new_item_instance_of_model: BAD propid="), std::string::npos) << out;
        EXPECT_NE(out.find("hatCreateForChr: BAD propid="), std::string::npos) << out;
    }
    for (const WeaponObjRecord &w : g_WeaponSlots) EXPECT_EQ(w.base.prop, nullptr);
}

TEST_F(WeaponObj, HatKindsByModel) {
    const s32 kinds[] = {4, 4, 4, 1, 1, 3, 3, 5, 0, 0, 0, 2};
    ObjectRecord hat = {};
    PropRecord prop = {};
    prop.obj = &hat;
    for (s32 m = 210; m <= 225; m++) {
        hat.obj = (s16)m;
        const s32 want = m >= 212 && m <= 223 ? kinds[m - 212] : HATTYPE_OTHER;
        EXPECT_EQ(get_hat_model(&prop), want) << m;
    }
    hat.obj = 220;
    EXPECT_EQ(get_hat_model(&prop), 0) << "a beret";
}

TEST_F(WeaponObj, TheThrownWeaponSearchSkipsOnesInFlight) {
    WeaponObjRecord *flying = lying(ITEM_THROWKNIFE, 0.0f);
    WeaponObjRecord *resting = lying(ITEM_THROWKNIFE, 10.0f);
    lying(ITEM_WPPK, 20.0f);
    flying->base.runtime_bitflags |= RUNTIMEBITFLAG_HASPROJECTILE;
    EXPECT_EQ(weaponFindThrown(ITEM_THROWKNIFE), resting);
    resting->base.runtime_bitflags |= RUNTIMEBITFLAG_HASPROJECTILE;
    EXPECT_EQ(weaponFindThrown(ITEM_THROWKNIFE), nullptr);
    flying->base.runtime_bitflags &= ~RUNTIMEBITFLAG_HASPROJECTILE;
    resting->base.runtime_bitflags &= ~RUNTIMEBITFLAG_HASPROJECTILE;
    // A knife hanging under another prop is found through it.
    PropRecord *host = chrpropAllocate();
    host->type = PROP_TYPE_OBJ;
    chrpropActivate(host);
    WeaponObjRecord *stuck = &g_WeaponSlots[0];
    chrpropDelist(stuck->base.prop);
    chrpropDelist(resting->base.prop);
    chrpropReparent(stuck->base.prop, host);
    EXPECT_EQ(weaponFindThrown(ITEM_THROWKNIFE), stuck);
}

TEST_F(WeaponObj, ACrateSpillsOneBoxPerCallWhileAtLevelOne) {
    MultiAmmoCrateRecord crate = {};
    crate.base.header.type = PROPDEF_AMMO;
    crate.base.flags = PROPFLAG_FORCEMORTAL;
    crate.base.damage = 1.0f;
    crate.base.obj = kWeaponModel;
    for (AmmoCrateSlot &s : crate.slots) s = {0xFFFF, 0};
    crate.slots[0] = {(u16)kWeaponModel, 10}; // ammunition type 1
    crate.slots[4] = {999, 10};         // a model past the table: skipped
    PropRecord *prop = objInitWithAutoModel(&crate.base);
    ASSERT_NE(prop, nullptr);
    matrix_4x4_set_identity(&crate.base.mtx);
    chrpropActivate(prop);
    auto boxes = [&] {
        s32 n = 0;
        for (PropRecord *c = prop->child; c; c = c->prev) n++;
        return n;
    };
    testing::internal::CaptureStdout();
    objApplyDamage(&crate.base, 1.0f, &crate.base.runtime_pos, ITEM_REMOTEMINE, 0);
    ASSERT_EQ(boxes(), 1);
    AmmoCrateRecord *box = (AmmoCrateRecord *)prop->child->obj;
    EXPECT_EQ(box->base.header.type, PROPDEF_MAGAZINE);
    EXPECT_EQ(box->ammoType, 1);
    EXPECT_EQ(box->base.obj, kWeaponModel);
    // At most three more while the counter climbs to 4, none after.
    for (int i = 0; i < 6; i++) objApplyDamage(&crate.base, 0.5f, &crate.base.runtime_pos, ITEM_REMOTEMINE, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(boxes(), 4);
    EXPECT_EQ(objGetDestroyedLevel(&crate.base), 2);
    EXPECT_EQ(crate.slots[0].quantity, 10) << "slots are not emptied";
    // The random start lands past slot 4 in some calls only; when it lands
    // on it the line names it.
    if (out.find("model 999") != std::string::npos) {
        EXPECT_NE(out.find("qv: dmg: crate slot 4 model 999 out of range - skipped\n"), std::string::npos) << out;
    }
}

} // namespace

namespace {

// Guards moved by the background AI set off armed proximity mines within 250
// units of where they walk; a guard farther away, one drawn on screen, and a
// slot without a model do not.
TEST_F(WeaponObj, GuardsWalkingOffScreenSetOffNearMines) {
    WeaponObjRecord *mine = lying(ITEM_PROXIMITYMINE, 0.0f);
    ASSERT_NE(mine, nullptr);
    mine->timer = 1;
    add_obj_to_temp_proxmine_table(mine->base.prop);
    struct Case {
        const char *what;
        f32 x;
        bool background, modelled, goesOff;
    } const cases[] = {
        {"a background guard 200 units away", 200.0f, true, true, true},
        {"a background guard 300 units away", 300.0f, true, true, false},
        {"a guard on screen 200 units away", 200.0f, false, true, false},
        {"a slot without a model", 100.0f, true, false, false},
    };
    ChrRecord *savedSlots = g_ChrSlots;
    const s32 savedCount = g_NumChrSlots;
    Model body = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mine->timer = 1;
        ChrRecord guard = {};
        PropRecord prop = {};
        prop.type = PROP_TYPE_CHR;
        prop.pos = {{c.x, 0.0f, 0.0f}};
        guard.prop = &prop;
        guard.model = c.modelled ? &body : nullptr;
        guard.actiontype = ACT_STAND;
        guard.hidden = c.background ? CHRHIDDEN_BACKGROUND_AI : 0;
        g_ChrSlots = &guard;
        g_NumChrSlots = 1;
        check_guard_detonate_proxmine();
        EXPECT_EQ(mine->timer == 0, c.goesOff);
    }
    g_ChrSlots = savedSlots;
    g_NumChrSlots = savedCount;
    remove_obj_from_temp_proxmine_table(mine->base.prop);
}

} // namespace
