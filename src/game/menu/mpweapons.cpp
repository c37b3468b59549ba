// The multiplayer weapon sets, the catalog of distinct weapons, the custom
// set and the roll of the two random choices.
#include "game/menu/mpweapons.h"

#include "game/player/items.h"
#include "port_console.h"
#include "port_mem.h"
#include "port_profiles.h"

#include <string.h>

// --- Built-in sets ----------------------------------------------------------------------------

#define SLOT(item, prop, size, ammo, amount, pickup)                                                         \
    { item, prop, size, ammo, amount, pickup }
// A set is always eight slots, so the repeats have to add up: the pistols are three, three and
// two.
#define TWICE(...) SLOT(__VA_ARGS__), SLOT(__VA_ARGS__)
#define THRICE(...) SLOT(__VA_ARGS__), SLOT(__VA_ARGS__), SLOT(__VA_ARGS__)

// The first six slots that sets 6 and 8, 11, 12, 13 share, and those that
// sets 7 and 9, 10 share.
#define GRENADE_SIX                                                                                          \
    TWICE(ITEM_TT33, 205, 3.0f, AMMO_9MM, 50, 1), TWICE(ITEM_SKORPION, 193, 1.5f, AMMO_9MM, 100, 1),         \
        TWICE(ITEM_AK47, 184, 1.5f, AMMO_RIFLE, 100, 1)
// Like GRENADE_SIX this ends without a comma, so the set using it adds its own before the last two
// slots.
#define REMOTE_SIX                                                                                           \
    TWICE(ITEM_WPPK, 191, 3.0f, AMMO_9MM, 50, 1), TWICE(ITEM_UZI, 195, 1.5f, AMMO_9MM, 100, 1),              \
        TWICE(ITEM_M16, 188, 1.5f, AMMO_RIFLE, 100, 1)

// The catalog takes its unarmed row from this set, and catalogRowFor falls back on that row for
// unknown items.
static const s_mp_weapon_set mp_weapon_set_slaps[MP_WEAPON_SLOTS] = {
    TWICE(ITEM_UNARMED, 205, 1.0f, AMMO_9MM, 0, 1), TWICE(ITEM_UNARMED, 205, 1.0f, AMMO_9MM, 0, 1),
    TWICE(ITEM_UNARMED, 205, 1.0f, AMMO_9MM, 0, 1), TWICE(ITEM_UNARMED, 205, 1.0f, AMMO_9MM, 0, 1)};
static const s_mp_weapon_set mp_weapon_set_pistols[MP_WEAPON_SLOTS] = {
    THRICE(ITEM_TT33, 205, 1.0f, AMMO_9MM, 50, 1), THRICE(ITEM_WPPKSIL, 204, 1.0f, AMMO_9MM, 50, 1),
    TWICE(ITEM_RUGER, 190, 1.0f, AMMO_MAGNUM, 50, 1)};
static const s_mp_weapon_set mp_weapon_set_knife[MP_WEAPON_SLOTS] = {
    TWICE(ITEM_THROWKNIFE, 209, 1.0f, AMMO_KNIFE, 10, 0),
    TWICE(ITEM_THROWKNIFE, 209, 1.0f, AMMO_KNIFE, 10, 0),
    TWICE(ITEM_THROWKNIFE, 209, 1.0f, AMMO_KNIFE, 10, 0),
    TWICE(ITEM_THROWKNIFE, 209, 1.0f, AMMO_KNIFE, 10, 0)};
static const s_mp_weapon_set mp_weapon_set_auto[MP_WEAPON_SLOTS] = {
    TWICE(ITEM_WPPKSIL, 204, 1.0f, AMMO_9MM, 50, 1), TWICE(ITEM_TT33, 205, 1.0f, AMMO_9MM, 50, 1),
    TWICE(ITEM_SKORPION, 193, 1.5f, AMMO_9MM, 100, 1), TWICE(ITEM_MP5K, 189, 1.0f, AMMO_9MM, 100, 1)};
static const s_mp_weapon_set mp_weapon_set_power[MP_WEAPON_SLOTS] = {
    TWICE(ITEM_TT33, 205, 3.0f, AMMO_9MM, 50, 1), TWICE(ITEM_RUGER, 190, 1.0f, AMMO_MAGNUM, 50, 1),
    TWICE(ITEM_FNP90, 197, 1.0f, AMMO_9MM, 100, 1), TWICE(ITEM_AUTOSHOT, 207, 1.0f, AMMO_SHOTGUN, 30, 1)};
// The same item may have different sizes in different sets; the Skorpion is 1.0 here and 1.5 in
// the automatic set. The sets themselves are placed as written, but the catalog keeps just one of
// the variants.
static const s_mp_weapon_set mp_weapon_set_sniper[MP_WEAPON_SLOTS] = {
    TWICE(ITEM_TT33, 205, 3.0f, AMMO_9MM, 50, 1), TWICE(ITEM_RUGER, 190, 1.0f, AMMO_MAGNUM, 50, 1),
    TWICE(ITEM_SKORPION, 193, 1.0f, AMMO_9MM, 100, 1), TWICE(ITEM_SNIPERRIFLE, 210, 1.0f, AMMO_RIFLE, 50, 1)};
static const s_mp_weapon_set mp_weapon_set_grenade[MP_WEAPON_SLOTS] = {
    GRENADE_SIX, TWICE(ITEM_GRENADE, 196, 1.5f, AMMO_GRENADE, 5, 0)};
static const s_mp_weapon_set mp_weapon_set_remote_m[MP_WEAPON_SLOTS] = {
    REMOTE_SIX, TWICE(ITEM_REMOTEMINE, 199, 1.5f, AMMO_REMOTEMINE, 5, 0)};
static const s_mp_weapon_set mp_weapon_set_glaunch[MP_WEAPON_SLOTS] = {
    GRENADE_SIX, TWICE(ITEM_GRENADELAUNCH, 185, 1.0f, AMMO_GRENADEROUND, 6, 1)};
static const s_mp_weapon_set mp_weapon_set_timed_m[MP_WEAPON_SLOTS] = {
    REMOTE_SIX, TWICE(ITEM_TIMEDMINE, 201, 1.5f, AMMO_TIMEDMINE, 5, 0)};
static const s_mp_weapon_set mp_weapon_set_prox_m[MP_WEAPON_SLOTS] = {
    REMOTE_SIX, TWICE(ITEM_PROXIMITYMINE, 200, 1.5f, AMMO_PROXMINE, 5, 0)};
static const s_mp_weapon_set mp_weapon_set_rockets[MP_WEAPON_SLOTS] = {
    GRENADE_SIX, TWICE(ITEM_ROCKETLAUNCH, 211, 1.5f, AMMO_ROCKETS, 6, 1)};
static const s_mp_weapon_set mp_weapon_set_lasers[MP_WEAPON_SLOTS] = {
    GRENADE_SIX, TWICE(ITEM_LASER, 187, 1.5f, AMMO_NONE, 0, 1)};
static const s_mp_weapon_set mp_weapon_set_zalven[MP_WEAPON_SLOTS] = {
    GRENADE_SIX, SLOT(ITEM_WPPKSIL, 204, 1.0f, AMMO_9MM, 50, 1),
    SLOT(ITEM_ZALVENGUN, 208, 1.5f, AMMO_ZALVENGUN, 10, 1)};

// The index is the set number used for selection. The text ids do not follow it, as the knife set
// at index 2 has 0xA80D, so an id must be looked up and not calculated.
const s_mp_weapon_set_text mp_weapon_set_text_table[MP_WEAPON_SET_BUILTIN] = {
    {0xA800, mp_weapon_set_slaps},   {0xA801, mp_weapon_set_pistols},  {0xA80D, mp_weapon_set_knife},
    {0xA802, mp_weapon_set_auto},    {0xA803, mp_weapon_set_power},    {0xA804, mp_weapon_set_sniper},
    {0xA805, mp_weapon_set_grenade}, {0xA806, mp_weapon_set_remote_m}, {0xA807, mp_weapon_set_glaunch},
    {0xA808, mp_weapon_set_timed_m}, {0xA809, mp_weapon_set_prox_m},   {0xA80A, mp_weapon_set_rockets},
    {0xA80B, mp_weapon_set_lasers},  {0xA80C, mp_weapon_set_zalven},
};

// --- State ---------------------------------------------------------------------------------

static s32 mp_weapon_set = MP_WEAPON_SET_ROCKETS;
// This is all zeros until portMpWeaponCustomApply fills it.
static s_mp_weapon_set mp_weapon_set_custom[MP_WEAPON_SLOTS];
// Both random choices write here, and it holds zeros until the first roll.
static s_mp_weapon_set mp_weapon_set_roll[MP_WEAPON_SLOTS];
static s_mp_weapon_set port_mp_catalog[MP_WEAPON_CATALOG_MAX];
// A value of -1 means not built yet. The catalog depends only on the constant sets, so it is built
// once and the test reset leaves it alone.
static s32 port_mp_catalog_n = -1;
// Zero means not seeded, a value the generator never reaches by itself.
static u32 sRollState;
static u64 (*sRollClock)(void);

// The clock is read only when the generator is seeded, so a test sets it after the reset, which
// clears it, and before the first draw.
void portMpWeaponTestSetClock(u64 (*now)(void)) {
    sRollClock = now;
}

void mpWeaponsResetForTest(void) {
    mp_weapon_set = MP_WEAPON_SET_ROCKETS;
    memset(mp_weapon_set_custom, 0, sizeof mp_weapon_set_custom);
    memset(mp_weapon_set_roll, 0, sizeof mp_weapon_set_roll);
    sRollState = 0;
    sRollClock = nullptr;
}

static bool builtin(s32 n) {
    return n >= 0 && n < MP_WEAPON_SET_BUILTIN;
}

// --- Selection -----------------------------------------------------------------------------

s32 getMPWeaponSet(void) {
    return mp_weapon_set;
}

void setMPWeaponSet(s32 n) {
    // A refused number is logged and the former choice stays in force.
    if (n < 0 || n > MP_WEAPON_SET_LAST) {
        portConLogf("qv: mp: weapon set %d refused (0 to %d)\n", n, MP_WEAPON_SET_LAST);
        return;
    }
    mp_weapon_set = n;
}

void incrementMPWeaponSet(void) {
    // This cycles through the built-in sets only: from 13 the step gives 14 % 14, back to set 0.
    // The custom and random choices are never reached this way.
    mp_weapon_set = (mp_weapon_set + 1) % MP_WEAPON_SET_BUILTIN;
}
s32 portMpWeaponSetCount(void) {
    return MP_WEAPON_SET_BUILTIN;
}
u16 portMpWeaponSetTextID(s32 n) {
    // A number outside the built-in range falls back to set 0's text, so callers wanting a label
    // for the custom or random choices need their own.
    return mp_weapon_set_text_table[builtin(n) ? n : 0].textID;
}

const s_mp_weapon_set_text *getPtrMPWeaponSetTextID(void) {
    return &mp_weapon_set_text_table[builtin(mp_weapon_set) ? mp_weapon_set : 0];
}

// The pointer leads into shared storage and not to a copy. For the custom and random choices the
// contents change with the next apply or roll, and a random choice needs portMpWeaponRoll before
// its slots mean anything.
const s_mp_weapon_set *getPtrMPWeaponSetData(void) {
    if (mp_weapon_set == MP_WEAPON_SET_CUSTOM) return mp_weapon_set_custom;
    if (mp_weapon_set == MP_WEAPON_SET_RANDOM || mp_weapon_set == MP_WEAPON_SET_RANDOM_SET)
        return mp_weapon_set_roll;
    return mp_weapon_set_text_table[builtin(mp_weapon_set) ? mp_weapon_set : 0].weapon_set;
}

s32 portMpWeaponIsCustom(void) {
    return mp_weapon_set == MP_WEAPON_SET_CUSTOM;
}
// The port's own choices are numbered after the built-in sets, so one comparison separates them.
s32 portMpWeaponIsPortSet(void) {
    return mp_weapon_set > MP_WEAPON_SET_BUILTIN - 1;
}

void portMpWeaponSetItems(s32 n, s32 items[MP_WEAPON_SLOTS]) {
    // Only the custom set gets special treatment here. A random choice falls back to set 0's items
    // and not to the rolled ones.
    const s_mp_weapon_set *set = n == MP_WEAPON_SET_CUSTOM
                                     ? mp_weapon_set_custom
                                     : mp_weapon_set_text_table[builtin(n) ? n : 0].weapon_set;
    for (s32 i = 0; i < MP_WEAPON_SLOTS; i++)
        items[i] = set[i].itemID;
}

// --- Catalog -------------------------------------------------------------------------------

static void portMpWeaponCatalogBuild(void) {
    // Every catalog accessor calls this first, so no start-up step is needed and later calls cost
    // one comparison.
    if (port_mp_catalog_n >= 0) return;
    s32 n = 0;
    for (s32 s = 0; s < MP_WEAPON_SET_BUILTIN; s++) {
        const s_mp_weapon_set *set = mp_weapon_set_text_table[s].weapon_set;
        for (s32 i = 0; i < MP_WEAPON_SLOTS; i++) {
            bool known = false;
            for (s32 k = 0; k < n && !known; k++)
                known = port_mp_catalog[k].itemID == set[i].itemID;
            // The first row met for an item wins, in the order of the set table. The TT33 is met
            // in the pistol set with size 1.0, so the 3.0 rows of later sets are dropped, and
            // custom and rolled weapons use 1.0.
            if (!known && n < MP_WEAPON_CATALOG_MAX) port_mp_catalog[n++] = set[i];
        }
    }
    // Stable insertion sort by item id.
    for (s32 i = 1; i < n; i++) {
        // The row is copied out first because the shifting below overwrites its place. The sorted
        // order is what lets rollWeapons sort by plain index.
        const s_mp_weapon_set row = port_mp_catalog[i];
        s32 j = i;
        for (; j > 0 && port_mp_catalog[j - 1].itemID > row.itemID; j--)
            port_mp_catalog[j] = port_mp_catalog[j - 1];
        port_mp_catalog[j] = row;
    }
    // The count is stored last, once the rows are complete and sorted.
    port_mp_catalog_n = n;
}

s32 portMpWeaponCatalogCount(void) {
    portMpWeaponCatalogBuild();
    return port_mp_catalog_n;
}

s32 portMpWeaponCatalogItem(s32 k) {
    portMpWeaponCatalogBuild();
    // An index outside the catalog gives 0 and not an error, so loops should be bounded by
    // portMpWeaponCatalogCount.
    return (k >= 0 && k < port_mp_catalog_n) ? port_mp_catalog[k].itemID : 0;
}

s32 portMpWeaponCatalogIndex(s32 item) {
    portMpWeaponCatalogBuild();
    for (s32 k = 0; k < port_mp_catalog_n; k++) {
        if (port_mp_catalog[k].itemID == item) return k;
    }
    // The caller has to test for -1 before using the result as an index; catalogRowFor does so.
    return -1;
}

// The catalog row for an item; unknown items become the unarmed row.
static const s_mp_weapon_set *catalogRowFor(s32 item) {
    // The lookup also builds the catalog, so the row below can be addressed directly. The result
    // points into the catalog and callers copy it.
    s32 k = portMpWeaponCatalogIndex(item);
    if (k < 0) k = portMpWeaponCatalogIndex(ITEM_UNARMED);
    if (k < 0) k = 0;
    return &port_mp_catalog[k];
}

// Only the item ids are taken from the caller. Prop, size, ammunition and amount come from the
// catalog, so the same eight ids give the same slots wherever they are applied.
static void slotsFromItems(s_mp_weapon_set *dst, const s32 items[MP_WEAPON_SLOTS]) {
    for (s32 i = 0; i < MP_WEAPON_SLOTS; i++)
        dst[i] = *catalogRowFor(items[i]);
}

// This fills the custom set and also selects it; there is no separate call to make.
void portMpWeaponCustomApply(const s32 items[MP_WEAPON_SLOTS]) {
    slotsFromItems(mp_weapon_set_custom, items);
    mp_weapon_set = MP_WEAPON_SET_CUSTOM;
}

// --- The roll ------------------------------------------------------------------------------

// Its own xorshift generator, seeded from the clock: the random sets are a
// local choice, not part of the game's shared draws.
static u32 rollDraw(void) {
    // The lowest bit is forced on because a xorshift state of zero would give zero for ever. From
    // a state other than zero the three shifts never produce zero, so seeding happens once.
    if (sRollState == 0) sRollState = (u32)(sRollClock ? sRollClock() : portProfNow()) | 1u;
    u32 x = sRollState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    sRollState = x;
    return x;
}

static void rollWeapons(void) {
    // The count is asked for first because that builds the catalog, whose rows are then read
    // directly.
    const s32 rows = portMpWeaponCatalogCount();
    s32 list[MP_WEAPON_CATALOG_MAX];
    s32 m = 0;
    for (s32 k = 0; k < rows; k++) {
        if (port_mp_catalog[k].itemID != ITEM_UNARMED) list[m++] = k;
    }
    const s32 take = m < MP_WEAPON_SLOTS ? m : MP_WEAPON_SLOTS;
    for (s32 i = 0; i < take; i++) {
        // This is a shuffle that stops after the slots needed. Each step swaps in one of the
        // entries not yet taken, so no weapon is drawn twice. With m at 20 and i at 2 there are 18
        // left; a remainder of 5 picks index 7.
        const s32 j = i + (s32)(rollDraw() % (u32)(m - i));
        const s32 t = list[i];
        list[i] = list[j];
        list[j] = t;
    }
    // The chosen indices are sorted again, which puts the slots in order of item id because the
    // catalog is sorted that way.
    for (s32 i = 1; i < take; i++) {
        const s32 v = list[i];
        s32 j = i;
        for (; j > 0 && list[j - 1] > v; j--)
            list[j] = list[j - 1];
        list[j] = v;
    }
    for (s32 i = 0; i < MP_WEAPON_SLOTS; i++) {
        // With fewer weapons than slots, the remaining slots repeat the first one: with five
        // weapons, slots 5 to 7 hold the same as slot 0. With none at all, row 0 of the catalog
        // fills the set.
        const s32 k = take == 0 ? 0 : list[i < take ? i : 0];
        mp_weapon_set_roll[i] = port_mp_catalog[k];
    }
    portConLogf("qv: mp: random weapons rolled\n");
}

static void rollSet(void) {
    const u32 draw = rollDraw();
    const s32 saved = portWsetCount();
    // Built-in and saved sets are equally likely, numbered in one run. With 14 built in and 3
    // saved, r goes from 0 to 16 and 15 means saved set 1. A negative count is taken as none,
    // which keeps the divisor above zero.
    const u32 r = draw % (u32)(MP_WEAPON_SET_BUILTIN + (saved > 0 ? saved : 0));
    if (r < MP_WEAPON_SET_BUILTIN) {
        // A built-in set is copied whole, so it keeps its own sizes and amounts and does not take
        // those of the catalog.
        memcpy(mp_weapon_set_roll, mp_weapon_set_text_table[r].weapon_set, sizeof mp_weapon_set_roll);
        portConLogf("qv: mp: random set rolled Vorl's set %d\n", (s32)r);
        return;
    }
    const char *name = portWsetName((s32)r - MP_WEAPON_SET_BUILTIN);
    int32_t items[WSET_SLOTS];
    portWsetLoad(name, items);
    // A saved set holds only item ids, so its slots are built through the catalog and an unknown
    // id becomes unarmed.
    slotsFromItems(mp_weapon_set_roll, items);
    portConLogf("qv: mp: random set rolled custom set %s\n", name ? name : "");
}

// This does nothing for the other choices and leaves the selection as it is, so each call with a
// random choice rolls afresh.
void portMpWeaponRoll(void) {
    if (mp_weapon_set == MP_WEAPON_SET_RANDOM) {
        rollWeapons();
    } else if (mp_weapon_set == MP_WEAPON_SET_RANDOM_SET) {
        rollSet();
    }
}

// Afterwards the custom set is selected with the rolled weapons in it. The former choice is
// returned so that the caller can select it again; otherwise the next match would repeat these
// weapons instead of rolling.
s32 portMpWeaponResolveRoll(void) {
    const s32 before = mp_weapon_set;
    // A fixed choice is returned untouched, and both the custom set and the current set name stay
    // as they are.
    if (before != MP_WEAPON_SET_RANDOM && before != MP_WEAPON_SET_RANDOM_SET) return before;
    portMpWeaponRoll();
    s32 items[MP_WEAPON_SLOTS];
    for (s32 i = 0; i < MP_WEAPON_SLOTS; i++)
        items[i] = mp_weapon_set_roll[i].itemID;
    // Through the catalog, exactly as each peer reads the record's eight
    // weapon lines, so the host plays the same slots its guests place.
    portMpWeaponCustomApply(items);
    portWsetSetCurrent(""); // no saved set's name for rolled weapons
    return before;
}
