// The inventory ring: its order, the adds and their results (also when every
// slot is used), the pairs of linked world weapons, cycling both ways with and
// without ammo and under all-guns, keys, the watch list and its texts with the
// first override shadowing, and the held-time table.
#include "player/items_fixture.h"

#include "game/level/lvl.h"

#include <functional>
#include <string.h>
#include <map>
#include <string>
#include <vector>

namespace {

// World objects a test puts into the inventory.
struct Objects {
    // The vectors get their full size here and never grow, because the helpers hand out addresses
    // of their elements.
    std::vector<PropRecord> props = std::vector<PropRecord>(16);
    std::vector<KeyRecord> keys = std::vector<KeyRecord>(4);
    std::vector<WeaponObjRecord> weapons = std::vector<WeaponObjRecord>(4);
    // Keyed by address, so ring() can print a prop by the name its test gave it.
    std::map<const PropRecord *, std::string> names;
    int used = 0;

    // Takes the next unused prop and the object record with the same index, clears both and
    // returns the prop. At most sixteen props, keys and weapons together can be made from one
    // Objects.
    PropRecord *plain(const char *name) {
        PropRecord *p = &props[(size_t)used++];
        *p = {};
        p->type = PROP_TYPE_OBJ;
        // Static, so every Objects shares these records: a new one starts again at index 0 and
        // rewrites them.
        static ObjectRecord objs[16];
        p->obj = &objs[used - 1];
        *p->obj = {};
        p->obj->header.type = PROPDEF_PROP;
        names[p] = name;
        return p;
    }
    PropRecord *key(const char *name, u32 flags) {
        PropRecord *p = plain(name);
        // plain() has already advanced the counter, so the first prop made uses keys[1] when it is
        // a key, the second keys[2], and the fourth keys[0]. Two keys made four props apart would
        // share a record.
        KeyRecord *k = &keys[(size_t)(used % 4)];
        *k = {};
        k->base.header.type = PROPDEF_KEY;
        k->keyflags = flags;
        // Replaces the plain object that plain() attached, so the prop now leads to the key's
        // flags.
        p->obj = &k->base;
        return p;
    }
    // The caller picks the record by slot, from 0 to 3; using a slot twice clears the weapon made
    // there before.
    PropRecord *weapon(const char *name, int item, size_t slot) {
        PropRecord *p = plain(name);
        WeaponObjRecord *w = &weapons[slot];
        *w = {};
        w->base.header.type = PROPDEF_COLLECTABLE;
        w->weaponnum = (s8)item;
        // -1 stands for no partner; picking up the other weapon of a linked pair writes its number
        // here.
        w->LinkedWeaponType = -1;
        p->type = PROP_TYPE_WEAPON;
        // The prop points at the base part, and tests cast that pointer back to WeaponObjRecord,
        // which relies on base being the first member.
        p->weapon = &w->base;
        return p;
    }
};

class Inventory : public ItemsTest {
public:
    // The ring from the head: weapons by id, pairs as "r+l", props by name.
    std::string ring() {
        std::string s;
        InvItem *head = jarninvGetFirstInCycle();
        // The ring is circular, so the walk ends when the next entry would be the head again. An
        // empty ring has a null head and gives an empty string.
        for (InvItem *e = head; e; e = e->next == head ? nullptr : e->next) {
            if (!s.empty()) s += " ";
            if (e->type == INV_ITEM_WEAPON) s += std::to_string(e->type_inv_item.type_weap.weapon);
            if (e->type == INV_ITEM_DUAL)
                s += std::to_string(e->type_inv_item.type_dual.weapon_right) + "+" +
                     std::to_string(e->type_inv_item.type_dual.weapon_left);
            if (e->type == INV_ITEM_PROP) s += objs.names[e->type_inv_item.type_prop.prop];
        }
        return s;
    }
    static std::pair<int, int> forward(int r, int l, int ammo) {
        // The cycle functions change the selection through pointers, so copies go in and come back
        // as a pair, leaving the caller's numbers alone.
        s32 a = r, b = l;
        jarninvCycleForward(&a, &b, ammo);
        return {a, b};
    }
    static std::pair<int, int> backward(int r, int l, int ammo) {
        s32 a = r, b = l;
        jarninvCycleBackward(&a, &b, ammo);
        return {a, b};
    }
    // The ring keeps addresses into this member, so it must not be replaced while a test still
    // reads props from the ring.
    Objects objs;
};

using P = std::pair<int, int>;

// The ten cases of the inventory's rules, each from a fresh ring.
TEST_F(Inventory, Rules) {
    struct Case {
        const char *name;
        int players;
        std::function<void(Inventory &)> run;
    } cases[] = {
        {"weapons sort and a repeat changes nothing; a pair follows its weapon", 1,
         [](Inventory &t) {
             // An add returns 1 when the item is new and 0 when it is already held, and the ring
             // sorts by number: 8 then 4 reads as 4 8.
             EXPECT_EQ(jarninvAddInvItem(8), 1);
             EXPECT_EQ(jarninvAddInvItem(4), 1);
             EXPECT_EQ(jarninvAddInvItem(4), 0);
             EXPECT_EQ(t.ring(), "4 8");
             EXPECT_EQ(jarninvAddDoublesInvItem(4, 4), 1);
             EXPECT_EQ(jarninvAddDoublesInvItem(4, 4), 0);
             EXPECT_EQ(t.ring(), "4 4+4 8");
         }},
        {"props come last in the order taken", 1,
         [](Inventory &t) {
             EXPECT_EQ(jarninvAddPropToInv(t.objs.plain("A")), 1);
             EXPECT_EQ(jarninvAddPropToInv(t.objs.plain("B")), 1);
             // The weapon is added after both props, yet it goes in front of them.
             EXPECT_EQ(jarninvAddInvItem(2), 1);
             EXPECT_EQ(t.ring(), "2 A B");
         }},
        {"under all-guns a hand weapon is stored but not new", 1,
         [](Inventory &t) {
             jarninvSetAllGunsFlag(1);
             // Weapon 5 is stored but reported as 0, not new, while item 40 is reported as 1. The
             // availability checks show the same border: 31 is available without ever being added,
             // 33 is not.
             EXPECT_EQ(jarninvAddInvItem(5), 0);
             EXPECT_EQ(jarninvAddInvItem(40), 1);
             EXPECT_EQ(t.ring(), "5 40");
             EXPECT_EQ(jarninvItemAvailable(31), 1);
             EXPECT_EQ(jarninvItemAvailable(33), 0);
         }},
        {"forward wraps round without requireammo only", 1,
         [](Inventory &) {
             jarninvAddInvItem(1);
             jarninvAddInvItem(4);
             // From 32 nothing higher is held, so the search goes round to 1. The next line asks
             // for ammo as well, and the selection then stays at 32.
             EXPECT_EQ(forward(32, 0, 0), P(1, 0));
             EXPECT_EQ(forward(32, 0, 1), P(32, 0));
             EXPECT_EQ(forward(1, 0, 0), P(4, 0));
         }},
        {"backward takes the single before its pair", 1,
         [](Inventory &) {
             jarninvAddInvItem(1);
             jarninvAddInvItem(4);
             jarninvAddDoublesInvItem(4, 4);
             // The order is 1, 4, 4+4, so backward from 4 gives 1, from the pair gives the single
             // 4, and from 1 goes round to the pair at the end.
             EXPECT_EQ(backward(4, 0, 0), P(1, 0));
             EXPECT_EQ(backward(4, 4, 0), P(4, 0));
             EXPECT_EQ(backward(1, 0, 0), P(4, 4));
         }},
        {"all-guns doubles in single player", 1,
         [](Inventory &) {
             jarninvSetAllGunsFlag(1);
             // With all guns the pair stands between 4 and 5 although neither weapon was added: 4,
             // then 4+4, then 5, and the same way back.
             EXPECT_EQ(forward(4, 0, 0), P(4, 4));
             EXPECT_EQ(forward(4, 4, 0), P(5, 0));
             EXPECT_EQ(forward(32, 0, 0), P(1, 0));
             EXPECT_EQ(backward(5, 0, 0), P(4, 4));
             EXPECT_EQ(backward(4, 4, 0), P(4, 0));
             EXPECT_EQ(jarninvItemAvailableForHand(4, 4), 1);
         }},
        {"all-guns with two players never doubles", 2,
         [](Inventory &) {
             jarninvSetAllGunsFlag(1);
             // The same step from 4 now goes straight to 5, since the player count alone takes the
             // pair out of the cycle.
             EXPECT_EQ(forward(4, 0, 0), P(5, 0));
             EXPECT_EQ(backward(5, 0, 0), P(4, 0));
             EXPECT_EQ(jarninvItemAvailableForHand(4, 4), 0);
         }},
        {"a ring of props leaves the selection", 1,
         [](Inventory &t) {
             jarninvAddPropToInv(t.objs.plain("A"));
             // Props cannot be selected, so the search has to end after finding no weapon and hand
             // back the numbers it was given.
             EXPECT_EQ(forward(4, 0, 0), P(4, 0));
             EXPECT_EQ(backward(4, 0, 0), P(4, 0));
             EXPECT_EQ(forward(4, 0, 1), P(4, 0));
         }},
        {"key flags are ORed over the held keys", 1,
         [](Inventory &t) {
             // Asking for no flags still needs a key: the answer is 0 with none held and 1 at the
             // end with two.
             EXPECT_EQ(jarninvCheckHasKeyFlags(0), 0) << "no key held";
             jarninvAddPropToInv(t.objs.key("K1", 0x1));
             // 0x1 alone does not cover 0x3; once K2 is held, 0x1 | 0x2 = 0x3 does.
             EXPECT_EQ(jarninvCheckHasKeyFlags(0x3), 0);
             jarninvAddPropToInv(t.objs.key("K2", 0x2));
             EXPECT_EQ(jarninvCheckHasKeyFlags(0x3), 1);
             EXPECT_EQ(jarninvCheckHasKeyFlags(0), 1);
         }},
        {"the all-guns watch list", 1,
         [](Inventory &t) {
             jarninvSetAllGunsFlag(1);
             // Weapon 4 is already among the 32 listed weapons, so holding it adds no row.
             jarninvAddInvItem(4);
             jarninvAddInvItem(ITEM_KEYCARD);
             PropRecord *a = t.objs.plain("A");
             jarninvAddPropToInv(a);
             PropRecord *hidden = t.objs.plain("H");
             // This flag keeps the prop out of the list: it is added below, but the count stays at
             // 32 weapons plus the key card and A.
             hidden->obj->flags2 |= 0x40000;
             jarninvAddPropToInv(hidden);
             EXPECT_EQ(jarninvCountTotalItemsInInv(), 32 + 2);
             EXPECT_EQ(jarninvGetTextbyInvIndex(0), 1);
             // Row 0 shows weapon 1, which is granted and not held, so there is no ring entry to
             // return.
             EXPECT_EQ(jarninvGetItemByIndex(0), nullptr);
             EXPECT_EQ(jarninvGetTextbyInvIndex(32), ITEM_KEYCARD);
             EXPECT_EQ(jarninvGetItemByIndex(33)->type_inv_item.type_prop.prop, a);
             EXPECT_EQ(jarninvGetTextbyInvIndex(33), 0) << "a prop without override shows item 0";
             // Rows run from 0 to 33, so 34 lies past the end and also gives 0.
             EXPECT_EQ(jarninvGetTextbyInvIndex(34), 0);
         }},
        {"held time", 1,
         [](Inventory &) {
             // Each call below adds 2 ticks. Weapon 4 alone gets 2 + 2, since the call with the
             // trigger in the left hand counts as 4 alone; 8 gets 2 + 2, 9 and the pair 4+4 get 2
             // each, and the trigger by itself gets no entry.
             g_ClockTimer = 2;
             for (int w : {4, 8, 9}) jarninvIncrementHeldTime(w, 0);
             jarninvIncrementHeldTime(4, 4);
             jarninvIncrementHeldTime(4, ITEM_TRIGGER);  // the trigger does not count
             jarninvIncrementHeldTime(8, 0);
             jarninvIncrementHeldTime(ITEM_TRIGGER, 0);
             const gunheld *g = g_CurrentPlayer->gunheldarr;
             std::vector<std::vector<int>> got;
             // A negative time marks an unused entry, which ends the used part of the table.
             for (int i = 0; i < GUNHELD_ENTRIES && g[i].totaltime >= 0; i++)
                 got.push_back({g[i].weapon1, g[i].weapon2, g[i].totaltime});
             EXPECT_EQ(got, (std::vector<std::vector<int>>{{4, 0, 4}, {8, 0, 4}, {9, 0, 2}, {4, 4, 2}}));
             s32 r, l;
             // The result is the held time, here 4 ticks; the weapons come back through the two
             // pointers.
             EXPECT_EQ(jarninvGetWeaponOfChoice(&r, &l), 4);
             EXPECT_EQ(P(r, l), P(4, 0)) << "equal times: the lower index";
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        players(c.players);
        // A new Objects sets the prop counter back to 0, so each case has all sixteen props to
        // use.
        objs = Objects();
        c.run(*this);
    }
    // The clock step is a global and the held-time case leaves it at 2.
    g_ClockTimer = 0;
}

TEST_F(Inventory, HeldTimeOverwritesTheLeastHeldWhenFull) {
    g_ClockTimer = 1;
    // Weapons 2 to 11 fill the ten entries in order with 3 ticks each, except 6, which lands at
    // index 4 with only 1.
    for (int w = 2; w <= 11; w++) {
        for (int k = 0; k < (w == 6 ? 1 : 3); k++) jarninvIncrementHeldTime(w, 0);
    }
    jarninvIncrementHeldTime(12, 0);
    const gunheld *g = g_CurrentPlayer->gunheldarr;
    EXPECT_EQ(g[4].weapon1, 12);
    // The new weapon starts from its own tick; adding to the replaced entry's time would give 2.
    EXPECT_EQ(g[4].totaltime, 1);
    s32 r, l;
    // The time is 3 and the weapon is 2, so the two results cannot be mistaken for each other
    // here.
    EXPECT_EQ(jarninvGetWeaponOfChoice(&r, &l), 3);
    EXPECT_EQ(r, 2) << "equal times: the lower index";
    reinit_gunheld_totaltime();
    // With no entry in use the result is -1 and both weapons are set to 0.
    EXPECT_EQ(jarninvGetWeaponOfChoice(&r, &l), -1);
    EXPECT_EQ(P(r, l), P(0, 0));
    g_ClockTimer = 0;
}

TEST_F(Inventory, LinkedWorldWeaponsMakeAPairOnTheSecondPickup) {
    PropRecord *right = objs.weapon("R", ITEM_WPPK, 0);
    PropRecord *left = objs.weapon("L", ITEM_TT33, 1);
    WeaponObjRecord *rw = (WeaponObjRecord *)right->weapon, *lw = (WeaponObjRecord *)left->weapon;
    lw->base.flags |= 0x10000000;  // left-handed
    // Each record points at the other, and the first pickup clears both links.
    rw->dualweapon = &lw->base;
    lw->dualweapon = &rw->base;
    // The left weapon is taken first. Only weapon 6 enters the ring, and its number is left in the
    // other record so that the second pickup can form the pair.
    EXPECT_EQ(jarninvAddWeaponByProp(left), 1) << "the pair is new";
    EXPECT_EQ(rw->LinkedWeaponType, ITEM_TT33);
    EXPECT_EQ(rw->dualweapon, nullptr);
    EXPECT_EQ(lw->dualweapon, nullptr);
    EXPECT_EQ(ring(), "6");
    EXPECT_EQ(jarninvAddWeaponByProp(right), 1);
    // The second pickup adds weapon 4 and the pair together. The left-hand flag puts 6 on the
    // left, giving 4+6 although 6 was taken first.
    EXPECT_EQ(ring(), "4 4+6 6");
    PropRecord *plain = objs.plain("X");
    EXPECT_EQ(jarninvAddWeaponByProp(plain), 0) << "not a weapon prop";
}

TEST_F(Inventory, RemovingAndPropWeapons) {
    PropRecord *w = objs.weapon("W", ITEM_KNIFE, 0);
    jarninvAddInvItem(ITEM_KNIFE);
    jarninvAddDoublesInvItem(ITEM_KNIFE, ITEM_KNIFE);
    jarninvAddPropToInv(w);
    jarninvAddPropToInv(objs.plain("A"));
    EXPECT_EQ(ring(), "2 2+2 W A");
    // Takes only the world weapon W out of the ring and returns its record, so a second call finds
    // nothing and returns null.
    EXPECT_EQ(jarninvRemovePropWeaponByID(ITEM_KNIFE), w->weapon);
    EXPECT_EQ(jarninvRemovePropWeaponByID(ITEM_KNIFE), nullptr);
    // W goes back in so that the next removal has both a plain knife and a knife prop to take.
    jarninvAddPropToInv(w);
    // One call removes the single knife and the prop W.
    jarninvRemoveItemByID(ITEM_KNIFE);
    EXPECT_EQ(ring(), "2+2 A") << "pairs stay";
    // Removing an item that is no longer held leaves the ring as it is.
    jarninvRemoveItemByID(ITEM_KNIFE);
    EXPECT_EQ(jarninvHasPropInInv(w), 0);
    EXPECT_EQ(jarninvIsAliveWithFlag(), 0);
    jarninvAddInvItem(ITEM_TOKEN);
    jarninvAddInvItem(ITEM_ZALVENGUN);
    EXPECT_EQ(jarninvIsAliveWithFlag(), 1);
    EXPECT_EQ(jarninvHasZalvenGun(), 1);
    g_CurrentPlayer->jarndead = 1;
    // The token is still held, so setting jarndead is enough to turn the answer to 0.
    EXPECT_EQ(jarninvIsAliveWithFlag(), 0);
}

TEST_F(Inventory, TextsFollowTheFirstOverride) {
    PropRecord *doc = objs.plain("D");
    // Static because the inventory keeps the addresses it is given: a lookup below returns &weapon
    // itself.
    static RenameObjectRecord older, newer, weapon;
    older = {};
    older.TagID = 1;
    older.text[0] = ITEM_KEYCARD;
    older.text[3] = 0x1000;  // short text
    older.text[5] = 0x1001;  // pick-up text
    older.renobj = doc->obj;
    // Copies the object link too, so both overrides match the same document and only the order of
    // adding decides between them.
    newer = older;
    newer.text[3] = 0;  // the item's own short text
    newer.text[5] = 0x1002;
    weapon = {};
    weapon.text[0] = ITEM_WPPK;
    weapon.text[4] = 0x1003;  // long text
    jarninvAddTextOverride(&older);
    // The override added last is the one found first, so older goes in before newer.
    jarninvAddTextOverride(&newer);
    jarninvAddTextOverride(&weapon);
    langSetTextForTest(0x1002, "NEWER\n");
    langSetTextForTest(0x1003, "LONG PPK\n");
    langSetTextForTest(gitem_structs[ITEM_KEYCARD].watch_equipment_text, "KEYCARD\n");
    langSetTextForTest(gitem_structs[ITEM_WPPK].watch_equipment_text, "PPK\n");
    jarninvAddInvItem(ITEM_WPPK);
    jarninvAddPropToInv(doc);
    EXPECT_STREQ(jarninvGetActivatedTextObject(doc->obj), "NEWER\n");
    // The weapon's override sets only text[0] and text[4], so it has no pick-up text to return.
    EXPECT_EQ(jarninvGetActivatedTextWeapon(ITEM_WPPK), nullptr);
    EXPECT_EQ(jarninvGetTextbyWeaponID(ITEM_WPPK), (textoverride *)&weapon);
    // The document itself has no item number; the row takes it from text[0] of its override.
    EXPECT_EQ(jarninvGetTextbyInvIndex(1), ITEM_KEYCARD);
    // The newer override's short text is 0, so the key card's own text is used and the search does
    // not go on to 0x1000 in the older one.
    EXPECT_STREQ(jarninvGetNameByIndex(1), "KEYCARD\n") << "the newer override shadows the older";
    EXPECT_STREQ(jarninvGetNameByIndex(0), "PPK\n");
    EXPECT_STREQ(jarninvGetLongNameByIndex(0), "LONG PPK\n");
    EXPECT_EQ(jarninvGetDepthForIndex(1), gitem_structs[ITEM_KEYCARD].equip_watch_z);
    // Only rows 0 and 1 exist, so row 7 gets the fixed angle.
    EXPECT_EQ(jarninvGet45AngleForIndex(7), 45.0f);
    g_CurrentPlayer->hands[GUNRIGHT].weaponnum = ITEM_WPPK;
    // A wrong row is set first, so the 0 below can only come from looking up the weapon in the
    // right hand.
    jarninvSetCurEquippedItem(5);
    jarninvDetermineEquippedItem();
    EXPECT_EQ(jarninvGetCurEquippedItem(), 0);
    jarninvReinitInv();
    EXPECT_EQ(ring(), "");
    // Emptying the inventory drops the overrides as well as the ring.
    EXPECT_EQ(jarninvGetTextbyObj(doc->obj), nullptr);
}

// A setup file's weapon number beyond the tables is held, never cycled to, and
// listed with item 0's texts and placement.
TEST_F(Inventory, AWeaponNumberBeyondTheTablesIsListedAsItemZero) {
    // 120 lies past the item tables but still fits the signed 8-bit weapon number.
    PropRecord *odd = objs.weapon("O", 120, 0);
    langSetTextForTest(gitem_structs[0].watch_equipment_text, "NOTHING\n");
    std::string log = stderrOf([&] {
        EXPECT_EQ(jarninvAddWeaponByProp(odd), 1);
        EXPECT_EQ(ring(), "120");
        // The list still reports the real number 120; only the name and the depth fall back to
        // item 0.
        EXPECT_EQ(jarninvGetTextbyInvIndex(0), 120);
        EXPECT_STREQ(jarninvGetNameByIndex(0), "NOTHING\n");
        EXPECT_EQ(jarninvGetDepthForIndex(0), gitem_structs[0].equip_watch_z);
        // The ring holds just this weapon, so both directions leave 4 selected although 4 is not
        // held.
        EXPECT_EQ(forward(4, 0, 0), P(4, 0));
        EXPECT_EQ(backward(4, 0, 1), P(4, 0));
    });
    // Several lookups of the same bad number write a single line.
    EXPECT_EQ(lines(log), 1) << log;
}

using InventoryFull = Inventory;

// Every slot used: each add reports no room and nothing in the slots changes.
TEST_F(InventoryFull, EveryAddReportsNoRoomAndOverwritesNothing) {
    players(1, 2);
    for (int w = 1; w <= 32; w++) ASSERT_EQ(jarninvAddInvItem(w), 1) << w;
    s32 count;
    InvItem *slots = jarninvGetSlots(&count);
    ASSERT_EQ(count, 32);
    // Copies the slots by value, so the memcmp below can catch any changed byte, the links between
    // entries included.
    const std::vector<InvItem> before(slots, slots + count);
    const std::string order = ring();
    PropRecord *first = objs.weapon("F", ITEM_CAMERA, 0), *second = objs.weapon("S", ITEM_CAMERA, 1);
    WeaponObjRecord *fw = (WeaponObjRecord *)first->weapon, *sw = (WeaponObjRecord *)second->weapon;
    fw->dualweapon = &sw->base;
    sw->dualweapon = &fw->base;
    EXPECT_EQ(jarninvAddInvItem(ITEM_CAMERA), JARNINV_NO_ROOM);
    // Whether the item is already held is checked before whether there is room, so this is 0 and
    // not the no-room result.
    EXPECT_EQ(jarninvAddInvItem(5), 0) << "already held";
    EXPECT_EQ(jarninvAddDoublesInvItem(4, 4), JARNINV_NO_ROOM);
    EXPECT_EQ(jarninvAddPropToInv(objs.key("K", 1)), JARNINV_NO_ROOM);
    EXPECT_EQ(jarninvAddWeaponByProp(first), JARNINV_NO_ROOM);
    // A pickup that finds no room leaves both records linked and unmarked, so the pair can still
    // be formed afterwards.
    EXPECT_EQ(fw->dualweapon, &sw->base) << "the links wait for a later pickup";
    EXPECT_EQ(sw->LinkedWeaponType, -1);
    jarninvSetAllGunsFlag(1);
    EXPECT_EQ(jarninvAddInvItem(ITEM_BOMBCASE), JARNINV_NO_ROOM);
    jarninvSetAllGunsFlag(0);
    EXPECT_EQ(ring(), order);
    EXPECT_EQ(memcmp(before.data(), slots, sizeof(InvItem) * (size_t)count), 0);
    // Null is how the slot search says that every slot is used.
    EXPECT_EQ(jarninvGetNextAvailItem(), nullptr);
    // A slot freed takes the next add.
    jarninvRemoveItemByID(7);
    EXPECT_EQ(jarninvAddInvItem(ITEM_CAMERA), 1);
    EXPECT_EQ(jarninvHasInvItem(ITEM_CAMERA), 1);
}

}  // namespace
