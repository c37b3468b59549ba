// Collecting objects: ammo by player count and difficulty, weapons already
// held, armed explosives, looking down and the magnet, texts in each word
// order and with three players, tagged and regenerating objects, a full
// inventory, the use test and action, and ids and ammo types from a file
// outside the tables.
#include <gtest/gtest.h>

#include "core/view_fixture.h"
#include "level/stan_fixture.h"
#include "prop/prop_fixture.h"

#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/player/ammo.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/door.h"
#include "game/prop/objmove.h"
#include "game/prop/alarm.h"
#include "game/prop/pickup.h"
#include "game/prop/projectile.h"
#include "game/prop/proptick.h"
#include "game/prop/setup.h"
#include "snd.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string.h>
#include <string>

namespace {

// Room for any record a pickup reads.
union AnyPickup {
    // The members share one address, and the tests reach the common object part of each record
    // both through obj and through the record's own base. That is why place() can fill in obj and
    // hand the same pointer back as any of these types.
    ObjectRecord obj;
    WeaponObjRecord weapon;
    KeyRecord key;
    AmmoCrateRecord mag;
    MultiAmmoCrateRecord crate;
    BodyArmourRecord armour;
};

// Turns an index within the pickup text bank into the full text id that the language lookup
// expects.
s32 textId(s32 index) { return PICKUP_TEXT_BANK_BASE + index; }

// Fixture for tests that put objects near a player and run that player's pickup tick by hand. A
// test builds a record with place() or one of its wrappers, calls walk(), then reads the returned
// tick operation, the ammo and inventory, the bottom message and the sound log. Player data, the
// ammo multiplier and the language switch are saved and put back, because they are globals that
// outlive a test.
class Pickup : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pool.ok());
        memcpy(savedData, g_playerPlayerData, sizeof savedData);
        // Cleared only after the copy above is taken, since TearDown() restores the players from
        // that copy.
        memset(g_playerPlayerData, 0, sizeof g_playerPlayerData);
        itemsTestResetLog();
        ammoTestResetLog();
        pickupResetForTest();
        objMoveResetForTest();
        // An earlier test's stage may have left its switch links: an object
        // used here would walk them.
        setupForgetLinks();
        portSndKillAllSfx(nullptr);
        // One tick of game time has to pass in the frame: with a timer of 0 the pickup tick takes
        // nothing.
        g_ClockTimer = 1;
        // Neutral factor, so a test sees unscaled amounts (10 rounds for a 9mm magazine) unless it
        // sets its own.
        g_SoloAmmoMultiplier = 1.0f;
        j_text_trigger = 0;
        g_InteractProp = nullptr;
        // Short texts so each test reads the word order.
        const struct {
            s32 index;
            const char *text;
        } texts[] = {{0, "Picked up "}, {1, "some "},     {2, "a "},         {3, "an "},      {4, "the "},
                     {5, "ammo"},       {9, "grenade"},  {14, "timed mine"}, {15, "throwing "}, {16, "knife"},  {17, "knives"},
                     {18, "s"},         {24, " of dynamite"}, {25, "stick"}, {26, "sticks"}, {33, "WPPK\n"},
                     {59, "a new weapon\n"}, {60, "key\n"}, {61, "armour\n"}, {62, "armour!\n"}, {63, "thing\n"}};
        for (const auto &t : texts) langSetTextForTest(textId(t.index), t.text);
        players(1);
    }
    void TearDown() override {
        langSetTextForTest(0, nullptr);
        itemsTestResetLog();
        ammoTestResetLog();
        pickupResetForTest();
        objMoveResetForTest();
        portSndKillAllSfx(nullptr);
        g_ClockTimer = 0;
        g_SoloAmmoMultiplier = savedMult;
        j_text_trigger = savedJ;
        g_InteractProp = nullptr;
        alarmGasClockReset();
        reset_play_data_ptrs();
        memcpy(g_playerPlayerData, savedData, sizeof savedData);
    }
    // count players with 30 + extra slots each; player 0 is current and
    // stands at the origin facing +z, level.
    void players(int count, int extra = 0) {
        // Tests call this again in the middle of a run to change the player count or to start a
        // table row with empty ammo and inventory.
        reset_play_data_ptrs();
        init_player_data_ptrs_construct_viewports(count);
        // Counts down so that player 0 is set last and is still the current player when the loop
        // ends.
        for (int n = count - 1; n >= 0; n--) {
            set_cur_player(n);
            alloc_additional_item_slots(extra);
            reinit_gunheld_totaltime();
        }
        // Only player 0 gets a prop. Each call allocates a new one, so a pointer to me kept from
        // before the call no longer names the current player's prop.
        me = chrpropAllocate();
        me->type = PROP_TYPE_VIEWER;
        me->pos = {{0, 0, 0}};
        g_CurrentPlayer->prop = me;
        g_CurrentPlayer->vv_theta = 0.0f;
        g_CurrentPlayer->vv_verta = 0.0f;
        // -1 means no magnet. 0 is already a running magnet, which is enough to allow a pickup
        // while looking down.
        g_CurrentPlayer->magnetattracttime = -1;
    }
    // An object of a kind lying at (x, y, z) in the active list; walking over
    // it needs no floor line unless a test asks for one.
    template <class T> T *place(u8 kind, f32 x, f32 z, f32 y = 0.0f) {
        // The prop and the returned pointer both refer to this element, so it must not move. A
        // deque keeps its elements in place when it grows at the end; a vector could move them.
        records.emplace_back();
        AnyPickup &r = records.back();
        // Zero is not a neutral value for every field: a weapon's timer of 0 counts as armed, so
        // weapon() has to overwrite it.
        memset(&r, 0, sizeof r);
        ObjectRecord *obj = &r.obj;
        obj->header.type = kind;
        obj->flags2 = PROPFLAG2_PICKUP_NO_LOS;
        PropRecord *prop = chrpropAllocate();
        prop->type = kind == PROPDEF_COLLECTABLE ? PROP_TYPE_WEAPON : PROP_TYPE_OBJ;
        prop->obj = obj;
        prop->pos = {{x, y, z}};
        // Ends the room list at its first entry, so the prop is in no room.
        prop->rooms[0] = PROP_ROOM_END;
        obj->runtime_pos = prop->pos;
        // Object and prop point at each other. walk() goes from the record to the prop, and a test
        // sees a release by this pointer turning null.
        obj->prop = prop;
        chrpropEnable(prop);
        chrpropActivate(prop);
        return (T *)obj;
    }
    // Makes an unarmed weapon that is not half of a pair: -1 in both the link and the timer means
    // none. The item goes through an s8, so 120 and -7 arrive unchanged.
    WeaponObjRecord *weapon(s32 item, f32 z = 50.0f) {
        WeaponObjRecord *w = place<WeaponObjRecord>(PROPDEF_COLLECTABLE, 0, z);
        w->weaponnum = (s8)item;
        w->LinkedWeaponType = -1;
        w->timer = -1;
        return w;
    }
    // The record names only the ammo type; how many rounds it is worth follows from that type, for
    // example 10 for 9mm.
    AmmoCrateRecord *magazine(s32 type, f32 z = 50.0f) {
        AmmoCrateRecord *m = place<AmmoCrateRecord>(PROPDEF_MAGAZINE, 0, z);
        m->ammoType = type;
        return m;
    }
    // Runs the pickup tick for the current player. The returned operation is only a request:
    // attaching a prop to the player or starting its regeneration happens when
    // propExecuteTickOperation() is called with it.
    static s32 walk(void *rec) { return objTickPlayer(((ObjectRecord *)rec)->prop); }
    static s32 ammo(s32 type) { return check_cur_player_ammo_amount_in_inventory(type); }
    static std::string hud() { return g_HudMsgBottomText; }
    static std::string stderrOf(const std::function<void()> &fn) {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }
    // Each log message ends in one newline, so this is the number of messages.
    static int lines(const std::string &s) { return (int)std::count(s.begin(), s.end(), '\n'); }

    ScopedPropPool pool{4};
    SavedViews views;
    player_data savedData[MAX_PLAYER_COUNT];
    // Read when the fixture is constructed, which is before SetUp() overwrites the global. The
    // language switch below works the same way.
    f32 savedMult = g_SoloAmmoMultiplier;
    s32 savedJ = j_text_trigger;
    std::deque<AnyPickup> records;
    PropRecord *me = nullptr;
};

// The multiplier counts with one player and is ignored with two: 9mm at 2.0 gives 20 alone but 10
// in a two-player game. Fractions are cut, so five shotgun shells at 1.5 come to 7.5 and give 7.
TEST_F(Pickup, MagazineAmmoIsScaledInASoloStageOnly) {
    const struct {
        int players;
        f32 mult;
        s32 type, want;
    } cases[] = {
        {1, 2.0f, AMMO_9MM, 20},   {1, 1.5f, AMMO_9MM, 15},   {1, 1.0f, AMMO_9MM, 10}, {2, 2.0f, AMMO_9MM, 10},
        {1, 1.5f, AMMO_SHOTGUN, 7}, {1, 2.0f, AMMO_ZALVENGUN, 6}, {1, 2.0f, AMMO_DARTS, 8},
        // The single round is never scaled.
        {1, 2.0f, AMMO_GRENADE, 1},
    };
    for (const auto &c : cases) {
        // Starts each row with empty ammo; otherwise the four 9mm rows would add up and miss their
        // expected totals.
        players(c.players);
        portSndKillAllSfx(nullptr);
        g_SoloAmmoMultiplier = c.mult;
        AmmoCrateRecord *m = magazine(c.type);
        // The log counts over the whole test, so the value before the walk is needed to show that
        // one magazine makes one sound.
        const s32 started = g_sndTestLog.started;
        EXPECT_EQ(walk(m), TICKOP_FREE) << c.players << " " << c.type;
        EXPECT_EQ(ammo(c.type), c.want) << c.players << " " << c.mult << " " << c.type;
        EXPECT_EQ(m->base.prop, nullptr) << "released";
        EXPECT_EQ(g_sndTestLog.started, started + 1);
    }
    EXPECT_EQ(g_sndTestLog.lastSound, PICKUP_AMMO_SFX);
    EXPECT_EQ(hud(), "Picked up a grenade.\n") << "the last text: index 2 and the grenade's name (index 9 unset)";
}

// A weapon already held is worth taking for its ammo or as the missing half of a pair. With full
// ammo and no pair to complete, the tick returns TICKOP_NONE and the object keeps its prop.
TEST_F(Pickup, AHeldWeaponWithFullAmmoStaysUnlessItCompletesAPair) {
    jarninvAddInvItem(ITEM_WPPK);
    give_cur_player_ammo(AMMO_9MM, get_max_ammo_for_type(AMMO_9MM));
    WeaponObjRecord *single = weapon(ITEM_WPPK);
    EXPECT_EQ(walk(single), TICKOP_NONE);
    EXPECT_NE(single->base.prop, nullptr);
    // The second copy of a pair not yet held is taken.
    WeaponObjRecord *second = weapon(ITEM_WPPK);
    // The link to the same item marks this one as the other half of a pair, which outweighs the
    // full ammo.
    second->LinkedWeaponType = ITEM_WPPK;
    EXPECT_EQ(walk(second), TICKOP_FREE);
    EXPECT_TRUE(jarninvHasDualWeapon(ITEM_WPPK, ITEM_WPPK));
    // Once the pair is held, a further copy stays.
    WeaponObjRecord *third = weapon(ITEM_WPPK);
    third->LinkedWeaponType = ITEM_WPPK;
    EXPECT_EQ(walk(third), TICKOP_NONE);
    // With room for ammo a held weapon gives only its ammo, told as ammo.
    give_cur_player_ammo(AMMO_9MM, 5);
    // The counter shows that one message appears, so the weapon's name is not announced in
    // addition to its ammo.
    const s32 shown = g_HudMsgBottomShown;
    EXPECT_EQ(walk(single), TICKOP_FREE);
    // give_cur_player_ammo() sets the count instead of adding to it: it went from the maximum down
    // to 5, and the weapon's 10 rounds make 15.
    EXPECT_EQ(ammo(AMMO_9MM), 15);
    EXPECT_EQ(g_HudMsgBottomShown, shown + 1);
    EXPECT_EQ(hud(), "Picked up some ammo.\n");
    EXPECT_EQ(g_sndTestLog.lastSound, PICKUP_GUN_SFX);
}

TEST_F(Pickup, ANewWeaponShowsItsNameAndBringsItsAmmo) {
    g_SoloAmmoMultiplier = 2.0f;
    WeaponObjRecord *w = weapon(ITEM_WPPK);
    EXPECT_EQ(walk(w), TICKOP_FREE);
    EXPECT_TRUE(jarninvHasInvItem(ITEM_WPPK));
    // The solo multiplier applies to the rounds that come with a weapon too: 10 times 2.0.
    EXPECT_EQ(ammo(AMMO_9MM), 20);
    EXPECT_EQ(hud(), "Picked up WPPK\n");
    // A weapon that brings no ammo adds none.
    WeaponObjRecord *bare = weapon(ITEM_TT33);
    bare->base.flags |= PROPFLAG_NO_AMMO;
    EXPECT_EQ(walk(bare), TICKOP_FREE);
    EXPECT_EQ(ammo(AMMO_9MM), 20);
    // A remote mine brings its trigger.
    EXPECT_EQ(walk(weapon(ITEM_REMOTEMINE)), TICKOP_FREE);
    EXPECT_TRUE(jarninvHasInvItem(ITEM_TRIGGER));
    EXPECT_EQ(g_sndTestLog.lastSound, PICKUP_MINE_SFX);
}

// Runs through the states in which an object refuses to be picked up. Each refusal leaves the
// object as it was, so the same grenade, rocket and magazine can be taken once the blocking state
// is gone.
TEST_F(Pickup, ArmedExplosivesAndFlyingRocketsStay) {
    WeaponObjRecord *grenade = weapon(ITEM_GRENADE);
    grenade->timer = 90;
    EXPECT_EQ(walk(grenade), TICKOP_NONE) << "armed";
    // Zero still counts as armed; a test for a timer above 0 would let the player take the grenade
    // in its last tick. Only the negative value set further down makes it collectable.
    grenade->timer = 0;
    EXPECT_EQ(walk(grenade), TICKOP_NONE) << "about to go";
    WeaponObjRecord *mine = weapon(ITEM_PROXIMITYMINE);
    mine->base.runtime_bitflags |= RUNTIMEBITFLAG_REMOVE;
    EXPECT_EQ(walk(mine), TICKOP_NONE) << "marked for removal";
    Projectile flight = {};
    WeaponObjRecord *rocket = weapon(ITEM_ROCKETROUND);
    rocket->base.runtime_bitflags |= RUNTIMEBITFLAG_HASPROJECTILE;
    rocket->base.projectile = &flight;
    EXPECT_EQ(walk(rocket), TICKOP_NONE) << "in flight";
    // The flag and the pointer are cleared together, because the flag says that the pointer is
    // valid. The projectile here is a local variable, so the record should not keep the link.
    rocket->base.runtime_bitflags &= ~RUNTIMEBITFLAG_HASPROJECTILE;
    rocket->base.projectile = nullptr;
    EXPECT_EQ(walk(rocket), TICKOP_FREE);
    grenade->timer = -1;
    EXPECT_EQ(walk(grenade), TICKOP_FREE) << "unarmed";
    // A thrown object still flying without a contact is not caught.
    AmmoCrateRecord *m = magazine(AMMO_9MM);
    Projectile *thrown = projectileAllocate();
    ASSERT_NE(thrown, nullptr);
    thrown->obj = &m->base;
    thrown->refreshrate = 1;
    m->base.runtime_bitflags |= RUNTIMEBITFLAG_HASPROJECTILE;
    m->base.projectile = thrown;
    EXPECT_EQ(walk(m), TICKOP_NONE);
    // The magazine still has its projectile and its flag. This value turning nonzero is all that
    // changes between the refusal above and the pickup below.
    thrown->unk90 = 1;
    EXPECT_EQ(walk(m), TICKOP_FREE) << "landed once";
}

TEST_F(Pickup, LookingDownNeedsTheMagnetAndTheMagnetWidensTheReach) {
    player *p = g_CurrentPlayer;
    // At a distance of 90 the magazine is within normal reach, so the steep downward pitch is what
    // makes the first walk fail.
    p->vv_verta = -50.0f;
    AmmoCrateRecord *near = magazine(AMMO_9MM, 90.0f);
    EXPECT_EQ(walk(near), TICKOP_NONE);
    // A magnet that has just started lifts the pitch rule at once, but the wider reach comes only
    // at 60, as the 59 and 60 rows below show.
    p->magnetattracttime = 0;
    EXPECT_EQ(walk(near), TICKOP_FREE);
    p->vv_verta = 0.0f;
    // Without the magnet 101 ahead is too far, while (70, 70) is about 99 away and is taken; a
    // height difference of 200 passes and 201 does not. With the magnet at 60, 300 ahead is in
    // reach, even 450 up, and 351 is not.
    const struct {
        f32 x, y, z;
        s32 magnet, want;
    } cases[] = {
        {0, 0, 101, -1, TICKOP_NONE},  {70, 0, 70, -1, TICKOP_FREE}, {0, 201, 50, -1, TICKOP_NONE},
        {0, -200, 50, -1, TICKOP_FREE}, {0, 0, 300, 59, TICKOP_NONE}, {0, 0, 300, 60, TICKOP_FREE},
        {0, 450, 300, 60, TICKOP_FREE}, {0, 0, 351, 60, TICKOP_NONE},
    };
    for (const auto &c : cases) {
        p->magnetattracttime = c.magnet;
        // place() takes the height last, so y and z change places compared with the table.
        AmmoCrateRecord *m = place<AmmoCrateRecord>(PROPDEF_MAGAZINE, c.x, c.z, c.y);
        m->ammoType = AMMO_RIFLE;
        EXPECT_EQ(walk(m), c.want) << c.x << " " << c.y << " " << c.z << " magnet " << c.magnet;
    }
}

TEST_F(Pickup, TextsFollowTheLanguagesWordOrder) {
    // In the normal order the verb and the article come before the name, and a full stop ends the
    // line. The Japanese order puts the name first and the verb after it, without article or full
    // stop. Three or more players get the name alone. Type 99 has no name, so a quantity of 2
    // leaves just the plural ending.
    const struct {
        int players;
        s32 japanese, type, q;
        const char *want;
    } cases[] = {
        {1, 0, AMMO_9MM, 10, "Picked up some ammo.\n"},
        {1, 0, AMMO_TIMEDMINE, 1, "Picked up a timed mine.\n"},
        {1, 0, AMMO_TIMEDMINE, 2, "Picked up some timed mines.\n"},
        {1, 0, AMMO_KNIFE, 2, "Picked up some throwing knives.\n"},
        {1, 0, AMMO_DYNAMITE, 1, "Picked up a stick of dynamite.\n"},
        {1, 0, 99, 2, "Picked up s.\n"},
        {3, 0, AMMO_TIMEDMINE, 2, "timed mines.\n"},
        {1, 1, AMMO_9MM, 10, "ammoPicked up \n"},
        {4, 1, AMMO_9MM, 10, "ammo\n"},
    };
    char text[PICKUP_TEXT_MAX];
    for (const auto &c : cases) {
        players(c.players);
        j_text_trigger = c.japanese;
        prepare_ammo_type_collection_text(text, c.type, c.q);
        EXPECT_EQ(std::string(text), c.want) << c.players << " " << c.japanese << " " << c.type << " " << c.q;
    }
    // The WPPK text brings its own line end and gets no article or full stop, whereas the throwing
    // knife is put together from parts like an ammo text. The data thief shows the general "a new
    // weapon" text.
    const struct {
        int players;
        s32 japanese, item;
        const char *want;
    } weapons[] = {
        {1, 0, ITEM_WPPK, "Picked up WPPK\n"},
        {3, 0, ITEM_WPPK, "WPPK\n"},
        {1, 1, ITEM_WPPK, "WPPKPicked up \n"},
        {3, 1, ITEM_WPPK, "WPPK\n"},
        {1, 0, ITEM_DATATHIEF, "Picked up a new weapon\n"},
        {1, 0, ITEM_THROWKNIFE, "Picked up a throwing knife.\n"},
    };
    for (const auto &c : weapons) {
        players(c.players);
        j_text_trigger = c.japanese;
        generate_language_specific_text_for_weapon(text, c.item);
        EXPECT_EQ(std::string(text), c.want) << c.players << " " << c.japanese << " " << c.item;
    }
}

TEST_F(Pickup, ThreeOrMorePlayersSeeOnlyTheItemsName) {
    // From three players on the messages drop "Picked up" and the article; the pickup itself works
    // as it does for one player.
    players(3);
    EXPECT_EQ(walk(weapon(ITEM_WPPK)), TICKOP_FREE);
    EXPECT_EQ(hud(), "WPPK\n");
    EXPECT_EQ(walk(magazine(AMMO_TIMEDMINE)), TICKOP_FREE);
    EXPECT_EQ(hud(), "timed mine.\n");
    BodyArmourRecord *armour = place<BodyArmourRecord>(PROPDEF_ARMOUR, 0, 50);
    armour->amount = 1.0f;
    EXPECT_EQ(walk(armour), TICKOP_FREE);
    EXPECT_EQ(hud(), "armour!\n");
    EXPECT_EQ(g_sndTestLog.lastSound, ARMOUR_COLLECT_SFX);
    EXPECT_FLOAT_EQ(g_CurrentPlayer->jarnarmour, 1.0f);
    // Armour no better than what the player wears stays.
    BodyArmourRecord *worse = place<BodyArmourRecord>(PROPDEF_ARMOUR, 0, 50);
    // Armour does not add up: 0.5 is below the 1.0 already worn, so taking it would gain nothing
    // and the object stays.
    worse->amount = 0.5f;
    EXPECT_EQ(walk(worse), TICKOP_NONE);
}

TEST_F(Pickup, ATaggedWeaponStaysInTheInventoryAsAProp) {
    WeaponObjRecord *w = weapon(ITEM_KNIFE);
    // The tag changes how the weapon is taken. The inventory gets the item and also this very
    // prop, so the tick asks for the prop to be given to the player instead of freed.
    w->base.runtime_bitflags |= RUNTIMEBITFLAG_TAGGED;
    PropRecord *prop = w->base.prop;
    EXPECT_EQ(walk(w), TICKOP_GIVETOPLAYER);
    EXPECT_TRUE(jarninvHasInvItem(ITEM_KNIFE));
    EXPECT_TRUE(jarninvHasPropInInv(prop));
    EXPECT_EQ(w->base.prop, prop) << "not released";
    EXPECT_EQ(g_sndTestLog.lastSound, PICKUP_KNIFE_SFX);
    // The walk entered the prop in the inventory, but it becomes a child of the player's prop only
    // when the operation is carried out.
    propExecuteTickOperation(prop, TICKOP_GIVETOPLAYER);
    EXPECT_EQ(prop->parent, me);
}

TEST_F(Pickup, ARegeneratingObjectComesBackInsteadOfBeingReleased) {
    AmmoCrateRecord *m = magazine(AMMO_9MM);
    // With this state bit the walk still returns TICKOP_FREE, but object and prop stay linked.
    // Carrying out the operation then starts the countdown instead of giving up the prop.
    m->base.header.state |= PROPSTATE_RESPAWN;
    PropRecord *prop = m->base.prop;
    EXPECT_EQ(walk(m), TICKOP_FREE);
    EXPECT_EQ(m->base.prop, prop) << "kept for its regeneration";
    propExecuteTickOperation(prop, TICKOP_FREE);
    EXPECT_EQ(prop->timetoregen, PROP_REGEN_TICKS);
}

TEST_F(Pickup, KeysAndMissionItemsGoIntoTheInventoryWithTheirSoundAndText) {
    KeyRecord *key = place<KeyRecord>(PROPDEF_KEY, 0, 50);
    key->keyflags = 0x3;
    EXPECT_EQ(walk(key), TICKOP_GIVETOPLAYER);
    // A key is kept as a prop, and the check for key flags below finds its two bits through the
    // inventory.
    EXPECT_TRUE(jarninvHasPropInInv(key->base.prop));
    EXPECT_TRUE(jarninvCheckHasKeyFlags(0x3));
    EXPECT_EQ(hud(), "key\n");
    EXPECT_EQ(g_sndTestLog.lastSound, KEYCARD_SFX);
    // A plain object only with the walk-over flag.
    ObjectRecord *item = place<ObjectRecord>(PROPDEF_PROP, 0, 50);
    EXPECT_EQ(walk(item), TICKOP_NONE);
    item->flags |= PROPFLAG_WALKOVER_PICKUP;
    EXPECT_EQ(walk(item), TICKOP_GIVETOPLAYER);
    EXPECT_EQ(hud(), "thing\n");
    // Twins that must stay: an uncollectable key, a use-only magazine.
    KeyRecord *fixed = place<KeyRecord>(PROPDEF_KEY, 0, 50);
    fixed->base.flags |= PROPFLAG_UNCOLLECTABLE;
    EXPECT_EQ(walk(fixed), TICKOP_NONE);
    AmmoCrateRecord *useOnly = magazine(AMMO_9MM);
    // Walking over it is blocked by this flag, but the use action still works; the 10 rounds
    // checked below therefore come from propobjInteract() alone.
    useOnly->base.flags |= PROPFLAG_USE_PICKUP;
    EXPECT_EQ(walk(useOnly), TICKOP_NONE);
    EXPECT_EQ(propobjInteract(useOnly->base.prop), TICKOP_FREE) << "the use action takes it";
    EXPECT_EQ(ammo(AMMO_9MM), 10);
    // Dead, or a frame without game time: nothing.
    KeyRecord *later = place<KeyRecord>(PROPDEF_KEY, 0, 50);
    g_ClockTimer = 0;
    EXPECT_EQ(walk(later), TICKOP_NONE);
    g_ClockTimer = 1;
    // The clock is running again at this point, so the second refusal is due to the player being
    // dead.
    g_CurrentPlayer->jarndead = 1;
    EXPECT_EQ(walk(later), TICKOP_NONE);
}

// When no slot is free, a pickup must have no effect at all: no sound, no text, no ammo, and the
// object keeps its prop. The object is met again on every frame, so the log message must not
// repeat for it.
TEST_F(Pickup, AFullInventoryLeavesTheObjectLyingAndLogsOnce) {
    s32 count = 0;
    jarninvGetSlots(&count);
    // Fills each slot with a different item. A result of 1 means the item was added, so the loop
    // also proves that there was room for exactly these.
    for (s32 item = 1; item <= count; item++) ASSERT_EQ(jarninvAddInvItem(item), 1);
    KeyRecord *key = place<KeyRecord>(PROPDEF_KEY, 0, 50);
    WeaponObjRecord *gun = weapon(ITEM_PITONGUN);
    AmmoCrateRecord *tagged = magazine(AMMO_RIFLE);
    // The tag makes this magazine need a slot as well, because a tagged object is kept in the
    // inventory as a prop.
    tagged->base.runtime_bitflags |= RUNTIMEBITFLAG_TAGGED;
    const s32 started = g_sndTestLog.started, shown = g_HudMsgBottomShown;
    std::string log = stderrOf([&] {
        EXPECT_EQ(walk(key), TICKOP_NONE);
        EXPECT_EQ(walk(key), TICKOP_NONE);
        EXPECT_EQ(walk(gun), TICKOP_NONE);
        EXPECT_EQ(walk(tagged), TICKOP_NONE);
    });
    // Four walks over three objects give three lines: the key's second refusal is silent.
    EXPECT_EQ(lines(log), 3) << log;
    EXPECT_NE(log.find("qv: pickup: inventory full - object type 4 model 0 stays where it lies"), std::string::npos);
    EXPECT_EQ(g_sndTestLog.started, started) << "no sound";
    EXPECT_EQ(g_HudMsgBottomShown, shown) << "no text";
    // The tagged magazine's rounds are not handed out before the slot is known, or a player could
    // collect them again on each frame.
    EXPECT_EQ(ammo(AMMO_RIFLE), 0) << "no ammo";
    EXPECT_NE(key->base.prop, nullptr);
    EXPECT_FALSE(jarninvHasPropInInv(key->base.prop));
    // With a slot free again the key is taken.
    jarninvRemoveItemByID(1);
    EXPECT_EQ(walk(key), TICKOP_GIVETOPLAYER);
}

// The player stands on tile 0 at x = 50 and the magazine lies at x = 130, past the tile border at
// x = 100. It is 80 away and so in reach, which leaves the floor line to decide. The pickup
// succeeds only when the prop's tile is the one where that line ends.
TEST_F(Pickup, TheFloorLineMustEndOnTheObjectsTile) {
    StanFile stan;
    StanGrid g = {3, 1, 100, nullptr, nullptr};
    stanAddGrid(stan, g);
    stan.bind();
    me->pos = {{50, 0, 50}};
    me->stan = stan.at(0);
    AmmoCrateRecord *m = place<AmmoCrateRecord>(PROPDEF_MAGAZINE, 130, 50);
    m->ammoType = AMMO_9MM;
    // Removes the flag set by place() that skips the floor line.
    m->base.flags2 = 0;
    m->base.prop->stan = stan.at(0);
    EXPECT_EQ(walk(m), TICKOP_NONE) << "the line ends on another tile";
    m->base.prop->stan = stan.at(1);
    EXPECT_EQ(walk(m), TICKOP_FREE);
    // The floor data is a local of this test, so the global binding has to be dropped before it
    // goes away.
    stanUnbindForTest();
}

TEST_F(Pickup, TheUseTestTakesWhatIsAheadAndInReach) {
    // An alarm is usable without a flag, a plain object needs the use flag, and both must be on
    // screen. The angle limit lies between 18 and 28 degrees, and 210 ahead is too far. The usable
    // aircraft is accepted about 316 away and 72 degrees to the side, so these limits do not hold
    // for it.
    const struct {
        u8 kind;
        u32 flags;
        f32 x, z;
        bool onscreen, want;
    } cases[] = {
        {PROPDEF_PROP, PROPFLAG_USE_PICKUP, 0, 150, true, true},
        {PROPDEF_PROP, PROPFLAG_USE_PICKUP, 0, 150, false, false},
        {PROPDEF_PROP, 0, 0, 150, true, false},
        {PROPDEF_ALARM, 0, 50, 150, true, true},   // 18 degrees off
        {PROPDEF_ALARM, 0, 80, 150, true, false},  // 28 degrees off
        {PROPDEF_ALARM, 0, 0, 210, true, false},
        {PROPDEF_ALARM, PROPFLAG_CANNOT_ACTIVATE, 0, 150, true, false},
        {PROPDEF_AIRCRAFT, PROPFLAG_USE_PICKUP | PROPFLAG_AIRCRAFT_USABLE, 300, 100, true, true},
        {PROPDEF_AIRCRAFT, PROPFLAG_USE_PICKUP, 300, 100, true, false},
    };
    for (const auto &c : cases) {
        ObjectRecord *obj = place<ObjectRecord>(c.kind, c.x, c.z);
        obj->flags |= c.flags;
        if (c.onscreen) obj->prop->flags |= PROPFLAG_ONSCREEN;
        // The test writes this global only when it picks an object, so a choice left from the row
        // before has to be cleared.
        g_InteractProp = nullptr;
        // The result is 1 whether or not the object was chosen; the choice is reported through
        // g_InteractProp.
        EXPECT_EQ(objTestForInteract(obj->prop), 1);
        EXPECT_EQ(g_InteractProp == obj->prop, c.want) << (int)c.kind << " " << c.x << " " << c.z;
    }
}

TEST_F(Pickup, TheAlarmSwitchTogglesTheAlarm) {
    ObjectRecord *alarm = place<ObjectRecord>(PROPDEF_ALARM, 0, 100);
    // The switch is used in place, so no operation on its prop is asked for.
    EXPECT_EQ(propobjInteract(alarm->prop), TICKOP_NONE);
    EXPECT_TRUE(alarmIsActive());
    EXPECT_EQ(g_sndTestLog.lastSound, ALARM_SWITCH_SFX);
    EXPECT_TRUE(alarm->runtime_bitflags & RUNTIMEBITFLAG_ACTIVATED);
    propobjInteract(alarm->prop);
    EXPECT_FALSE(alarmIsActive());
}

TEST_F(Pickup, ACrateGivesEverySlotWithOneSound) {
    MultiAmmoCrateRecord *crate = place<MultiAmmoCrateRecord>(PROPDEF_AMMO, 0, 50);
    // Slots 0 and 1 both count as 9mm, so the expected total is (10 + 5) times 2, which is 30.
    crate->slots[0].quantity = 10;
    crate->slots[1].quantity = 5;
    crate->slots[3].quantity = 4; // shotgun
    crate->slots[4].quantity = 1; // grenade
    // Solo on difficulty 0: every slot doubled, the single grenade too.
    g_SoloAmmoMultiplier = 2.0f;
    const s32 started = g_sndTestLog.started;
    EXPECT_EQ(walk(crate), TICKOP_FREE);
    EXPECT_EQ(ammo(AMMO_9MM), 30);
    EXPECT_EQ(ammo(AMMO_SHOTGUN), 8);
    // Unlike the single grenade of a magazine, which stays at 1, a crate's grenade is scaled.
    EXPECT_EQ(ammo(AMMO_GRENADE), 2);
    EXPECT_TRUE(jarninvHasInvItem(ITEM_GRENADE)) << "grenades bring their item";
    // Four filled slots still make one sound, since the crate plays it once for the whole pickup.
    EXPECT_EQ(g_sndTestLog.started, started + 1);
    EXPECT_EQ(g_sndTestLog.lastSound, PICKUP_AMMO_SFX);
    // Nothing below the maximum: it stays.
    MultiAmmoCrateRecord *full = place<MultiAmmoCrateRecord>(PROPDEF_AMMO, 0, 50);
    full->slots[0].quantity = 10;
    give_cur_player_ammo(AMMO_9MM, get_max_ammo_for_type(AMMO_9MM));
    EXPECT_EQ(walk(full), TICKOP_NONE);
}

TEST_F(Pickup, KindQueries) {
    ObjectRecord o = {};
    // The three answers are independent. A door can be destroyed but is not mortal, and a switch
    // is the reverse. The flags change only the mortal answer: forcing makes a key mortal, and
    // invincibility takes it from armour and a plain object, while the latter still counts as
    // destroyable.
    const struct {
        u8 kind;
        u32 flags;
        s32 collectable, mortal, destroyable;
    } cases[] = {
        {PROPDEF_DOOR, 0, 0, 0, 1},          {PROPDEF_KEY, 0, 1, 0, 0},
        {PROPDEF_KEY, PROPFLAG_FORCEMORTAL, 1, 1, 0}, {PROPDEF_ARMOUR, 0, 1, 1, 0},
        {PROPDEF_ARMOUR, PROPFLAG_INVINCIBLE, 1, 0, 0}, {PROPDEF_PROP, 0, 0, 1, 1},
        {PROPDEF_PROP, PROPFLAG_INVINCIBLE, 0, 0, 1}, {PROPDEF_HAT, 0, 1, 0, 0},
        {PROPDEF_TINTED_GLASS, 0, 0, 1, 1},  {PROPDEF_SWITCH, 0, 0, 1, 0},
    };
    for (const auto &c : cases) {
        o.header.type = c.kind;
        o.flags = c.flags;
        EXPECT_EQ(objIsCollectable(&o), c.collectable) << (int)c.kind;
        EXPECT_EQ(objIsMortal(&o), c.mortal) << (int)c.kind << " " << c.flags;
        EXPECT_EQ(check_if_destroyable_object_type(&o), c.destroyable) << (int)c.kind;
    }
}

TEST_F(Pickup, SoundsByAmmoTypeAndItem) {
    const struct {
        s32 type, want;
    } types[] = {{AMMO_9MM, PICKUP_AMMO_SFX}, {AMMO_REMOTEMINE, PICKUP_MINE_SFX}, {AMMO_KNIFE, PICKUP_KNIFE_SFX},
                 {AMMO_BUG, PICKUP_MINE_SFX}, {AMMO_TOKEN, PICKUP_AMMO_SFX},      {AMMO_QVKEY, PICKUP_AMMO_SFX}};
    for (const auto &c : types) {
        set_sound_effect_for_ammo_collection(c.type);
        EXPECT_EQ(g_sndTestLog.lastSound, c.want) << c.type;
    }
    // lastSound would keep its old value when nothing plays, so silence has to be shown by the
    // count of started sounds.
    const s32 started = g_sndTestLog.started;
    for (s32 t : std::initializer_list<s32>{AMMO_NONE, AMMO_WATCH_LASER, AMMO_TANK, 30, 99, -1}) set_sound_effect_for_ammo_collection(t);
    EXPECT_EQ(g_sndTestLog.started, started) << "no sound for these types";
    const struct {
        s32 item, want;
    } items[] = {{ITEM_THROWKNIFE, PICKUP_KNIFE_SFX}, {ITEM_LASER, PICKUP_LASER_SFX},
                 {ITEM_GRENADEROUND, PICKUP_AMMO_SFX}, {ITEM_MICROCAMERA, PICKUP_MINE_SFX},
                 {ITEM_AK47, PICKUP_GUN_SFX},         {120, PICKUP_GUN_SFX}};
    // Item 120 has no row of its own and falls back to the gun sound; ammo types outside the table
    // are silent instead.
    for (const auto &c : items) {
        set_sound_effect_for_weapontype_collection(c.item);
        EXPECT_EQ(g_sndTestLog.lastSound, c.want) << c.item;
    }
}

// Records from a setup file that name ammo types and items outside the
// tables (run under the sanitizers too).
using PickupBounds = Pickup;

// The type is used to look things up, so an unknown one has to be refused on each route: walking,
// the use action and adding ammo directly. All four calls together write one line.
TEST_F(PickupBounds, AnAmmoTypeOutsideTheTableGivesNothingAndLogsOnce) {
    AmmoCrateRecord *m = magazine(99);
    std::string log = stderrOf([&] {
        EXPECT_EQ(walk(m), TICKOP_NONE);
        EXPECT_EQ(walk(m), TICKOP_NONE);
        EXPECT_EQ(propPickupByPlayer(m->base.prop, 1), TICKOP_NONE) << "by the use action neither";
        add_ammo_to_inventory(99, 10, 1, 1);
    });
    EXPECT_EQ(lines(log), 1) << log;
    EXPECT_NE(log.find("ammo type 99 out of range"), std::string::npos) << log;
    EXPECT_NE(m->base.prop, nullptr);
    char text[PICKUP_TEXT_MAX];
    // Covers a negative type and a very large one. The text may lack a name, but it must still end
    // within the buffer.
    for (s32 t : {-1, 30, 99, 1 << 30}) {
        prepare_ammo_type_collection_text(text, t, 2);
        EXPECT_LT(strlen(text), (size_t)PICKUP_TEXT_MAX);
    }
}

TEST_F(PickupBounds, AWeaponNumberOutsideTheTableIsANewWeapon) {
    WeaponObjRecord *w = weapon(120);
    std::string log = stderrOf([&] { EXPECT_EQ(walk(w), TICKOP_FREE); });
    EXPECT_EQ(hud(), "Picked up a new weapon\n");
    EXPECT_EQ(g_sndTestLog.lastSound, PICKUP_GUN_SFX);
    // At least one line, not exactly one: the test leaves open how many of the lookups during a
    // pickup report the number.
    EXPECT_GE(lines(log), 1);
    EXPECT_NE(log.find("item id 120 out of range"), std::string::npos) << log;
    // A negative number must not be used as an index either; the weapon is taken like any other.
    WeaponObjRecord *neg = weapon(-7);
    EXPECT_EQ(walk(neg), TICKOP_FREE);
}

TEST_F(PickupBounds, LongTextsAreCutAtTheBuffer) {
    std::string longText(300, 'x');
    langSetTextForTest(textId(0), longText.c_str());
    langSetTextForTest(textId(33), longText.c_str());
    // The eight extra bytes behave as a guard zone behind the size the function may use. They are
    // filled with a nonzero pattern, so a stray terminator would show up as well.
    char text[PICKUP_TEXT_MAX + 8];
    memset(text, 0x55, sizeof text);
    generate_language_specific_text_for_weapon(text, ITEM_WPPK);
    // The last byte of the buffer is kept for the terminator, which leaves one character less than
    // its size.
    EXPECT_EQ(strlen(text), (size_t)PICKUP_TEXT_MAX - 1);
    EXPECT_EQ((u8)text[PICKUP_TEXT_MAX], 0x55) << "nothing written past the buffer";
    prepare_ammo_type_collection_text(text, AMMO_KNIFE, 3);
    EXPECT_EQ(strlen(text), (size_t)PICKUP_TEXT_MAX - 1);
}

} // namespace
