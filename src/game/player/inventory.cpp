// The current player's inventory ring, watch list, text overrides and held
// time.
#include "game/player/inventory.h"

#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/prop/prop.h"
#include "memp.h"

// An object flag of weapon objects: the copy held in the left hand.
#define PROPFLAG_WEAPON_LEFTHANDED 0x10000000u
// A prop object's second flags word: not listed on the watch.
#define PROPFLAG2_NOT_LISTED 0x00040000u
// Model number of the special key item.
#define PROJECTILES_TYPE_QV_KEY 248
// A weapon object with its own text override is listed on the watch.
#define INV_RUNTIMEBIT_LISTED 0x400u
// Sort keys of props: the one being placed moves past those in the ring.
#define INV_KEY_PROP_PLACING 2000
// A new prop compares as 2000 against 1000 for those in the ring, so it moves past them and props
// stay in the order of pickup. Weapon ids must stay below 1000.
#define INV_KEY_PROP_IN_RING 1000
// Backward cycling's wrap-around starts above every entry.
#define INV_KEY_ABOVE_ALL 1000
// The watch's list angle.
#define INV_LIST_ANGLE 45.0f

// Returns the current player untested; functions that go through it without a check of their own
// need a player to be set.
static player *inv(void) { return g_CurrentPlayer; }
static InvItem *invHead(void) { return (InvItem *)inv()->ptr_inventory_first_in_cycle; }
static void invSetHead(InvItem *item) { inv()->ptr_inventory_first_in_cycle = item; }

// --- Slots and ring ---------------------------------------------------------------------------

void alloc_additional_item_slots(s32 extra) {
    player *p = inv();
    if (!p) return;
    // A negative request still leaves the base slots.
    if (extra < 0) extra = 0;
    p->equipmaxitems = INV_BASE_SLOTS + extra;
    // Rounds the size up to a multiple of 16: 100 bytes would become 112.
    u32 bytes = ((u32)p->equipmaxitems * sizeof(InvItem) + 15u) & ~15u;
    p->p_itemcur = (InvItem *)mempAllocBytesInBank(bytes, MEMPOOL_STAGE);
    // With no memory the count drops to 0, so the slot loops find nothing and adding an item
    // reports no room.
    if (!p->p_itemcur) p->equipmaxitems = 0;
    jarninvReinitInv();
}

// Frees each slot and empties the ring and the override list. The all-guns flag and the held times
// are reset by reinit_gunheld_totaltime instead.
void jarninvReinitInv(void) {
    player *p = inv();
    if (!p) return;
    InvItem *slots = (InvItem *)p->p_itemcur;
    for (s32 i = 0; slots && i < p->equipmaxitems; i++) {
        slots[i].type = INV_ITEM_FREE;
        slots[i].next = slots[i].prev = nullptr;
    }
    invSetHead(nullptr);
    p->textoverrides = nullptr;
    p->equipcuritem = 0;
}

void reinit_gunheld_totaltime(void) {
    player *p = inv();
    if (!p) return;
    p->equipallguns = 0;
    // A total of -1 marks an unused entry. jarninvIncrementHeldTime takes the first such entry as
    // the end of the table.
    for (gunheld &g : p->gunheldarr) g = {0, 0, -1};
}

InvItem *jarninvGetSlots(s32 *count) {
    *count = inv()->p_itemcur ? inv()->equipmaxitems : 0;
    return (InvItem *)inv()->p_itemcur;
}

InvItem *jarninvGetFirstInCycle(void) { return invHead(); }

// Finds a free slot but does not reserve it: the caller must set its type before another search,
// or the same slot comes back.
InvItem *jarninvGetNextAvailItem(void) {
    s32 count;
    InvItem *slots = jarninvGetSlots(&count);
    for (s32 i = 0; i < count; i++) {
        if (slots[i].type == INV_ITEM_FREE) return &slots[i];
    }
    return nullptr;
}

// The entry's sort key: weapons by id, each weapon's pairs after it by their
// left weapon, props last.
static void invKey(const InvItem *e, bool placing, s32 *first, s32 *second) {
    switch (e->type) {
    case INV_ITEM_WEAPON:
        *first = e->type_inv_item.type_weap.weapon;
        *second = -1;
        break;
    case INV_ITEM_DUAL:
        *first = e->type_inv_item.type_dual.weapon_right;
        *second = e->type_inv_item.type_dual.weapon_left;
        break;
    default:
        *first = placing ? INV_KEY_PROP_PLACING : INV_KEY_PROP_IN_RING;
        *second = -1;
        break;
    }
}

// Compares the first keys and, when equal, the second. Weapon 5 has (5, -1) and so stands before
// the pair (5, 5).
static bool invKeyLess(const InvItem *a, bool aPlacing, const InvItem *b, bool bPlacing) {
    s32 a1, a2, b1, b2;
    invKey(a, aPlacing, &a1, &a2);
    invKey(b, bPlacing, &b1, &b2);
    return a1 < b1 || (a1 == b1 && a2 < b2);
}

// Closes the gap but leaves the item's own links and the head as they were; callers put those
// right.
static void invUnlink(InvItem *item) {
    item->prev->next = item->next;
    item->next->prev = item->prev;
}

static void invLinkAfter(InvItem *item, InvItem *at) {
    item->prev = at;
    item->next = at->next;
    // The old neighbour is relinked while at->next still points to it; swapping this with the next
    // line would lose it.
    at->next->prev = item;
    at->next = item;
}

// Links the item between tail and head and makes it the head, which is the starting place
// jarninvSortInv expects. Its type and contents must be set first, since they give the sort key.
void jarninvInsertItem(InvItem *item) {
    InvItem *head = invHead();
    if (!head) {
        item->next = item->prev = item;
    } else {
        invLinkAfter(item, head->prev);
    }
    invSetHead(item);
    jarninvSortInv(item);
}

// Moves a new head forward past smaller entries, the rest being sorted already. With 5 put in
// front of 3 and 7, it passes 3, which becomes the head, and stops before 7.
void jarninvSortInv(InvItem *item) {
    InvItem *cand = item->next;
    if (cand == invHead()) return;
    for (;;) {
        if (!invKeyLess(cand, false, item, true)) return;
        invUnlink(item);
        invLinkAfter(item, cand);
        // The entry just passed now stands first, so it takes over as head; later rounds leave the
        // head alone.
        if (invHead() == item) invSetHead(cand);
        cand = item->next;
        // Back at the head means the item has passed all the others and is now the tail.
        if (cand == invHead()) return;
    }
}

void jarninvRemoveItem(InvItem *item) {
    // A free slot has null links, so removing it twice would follow them; this test makes the
    // second call do nothing.
    if (!item || item->type == INV_ITEM_FREE) return;
    // The last entry points to itself, and removing it leaves an empty ring with a null head.
    if (invHead() == item) invSetHead(item->next == item ? nullptr : item->next);
    invUnlink(item);
    item->type = INV_ITEM_FREE;
    item->next = item->prev = nullptr;
}

// --- Walks ----------------------------------------------------------------------------------

#define INV_FOR_EACH(e)                                                                       \
    for (InvItem *e = invHead(), *e##_end = nullptr; e && e != e##_end; e##_end = invHead(), e = e->next)

// The weapon record behind a prop when it is a weapon prop of a collectable
// object, else null.
static WeaponObjRecord *invWeaponOfProp(PropRecord *prop) {
    if (!prop || prop->type != PROP_TYPE_WEAPON || !prop->weapon) return nullptr;
    if (prop->weapon->header.type != PROPDEF_COLLECTABLE) return nullptr;
    return (WeaponObjRecord *)prop->weapon;
}

InvItem *jarninvGetInvItem(s32 weapon) {
    // The macro's end marker is null until the first step, so the head is visited once before it
    // can end the walk. The body must not remove the entry it is on, since that clears the link
    // the walk follows.
    INV_FOR_EACH(e) {
        if (e->type == INV_ITEM_WEAPON && e->type_inv_item.type_weap.weapon == weapon) return e;
    }
    return nullptr;
}

s32 jarninvHasInvItem(s32 weapon) { return jarninvGetInvItem(weapon) != nullptr; }

// The hands are not interchangeable: a pair held as (5, 6) is not found as (6, 5).
InvItem *jarninvGetDualWeapon(s32 right, s32 left) {
    INV_FOR_EACH(e) {
        if (e->type == INV_ITEM_DUAL && e->type_inv_item.type_dual.weapon_right == right &&
            e->type_inv_item.type_dual.weapon_left == left)
            return e;
    }
    return nullptr;
}

s32 jarninvHasDualWeapon(s32 right, s32 left) { return jarninvGetDualWeapon(right, left) != nullptr; }

s32 jarninvItemAvailable(s32 weapon) {
    // With all guns on, the cycled ids count as held without a ring entry; higher ids are still
    // looked up.
    if (inv()->equipallguns && weapon >= ITEM_FIST && weapon <= ITEM_LAST_CYCLED) return 1;
    return jarninvHasInvItem(weapon);
}

s32 jarninvItemAvailableForHand(s32 right, s32 left) {
    // All guns also grants doubles, but only two of the same weapon, with one player and a weapon
    // whose flags allow it. Other pairs must be in the ring.
    if (inv()->equipallguns && right <= ITEM_LAST_CYCLED && right == left && getPlayerCount() == 1 &&
        jarnwalkItemCheckBitflags(right, WEAPONSTATBITFLAG_DOUBLES))
        return 1;
    return jarninvHasDualWeapon(right, left);
}

s32 jarninvHasPropInInv(PropRecord *prop) {
    INV_FOR_EACH(e) {
        if (e->type == INV_ITEM_PROP && e->type_inv_item.type_prop.prop == prop) return 1;
    }
    return 0;
}

s32 jarninvHasZalvenGun(void) { return g_CurrentPlayer && jarninvHasInvItem(ITEM_ZALVENGUN); }

s32 jarninvIsAliveWithFlag(void) {
    return g_CurrentPlayer && !g_CurrentPlayer->jarndead && jarninvHasInvItem(ITEM_TOKEN);
}

s32 jarninvHasQVKey(void) {
    INV_FOR_EACH(e) {
        if (e->type != INV_ITEM_PROP) continue;
        PropRecord *prop = e->type_inv_item.type_prop.prop;
        // The key is known by its object's model number, not by its weapon id, and only while it
        // is carried as a prop.
        if (prop && prop->type == PROP_TYPE_WEAPON && prop->weapon && prop->weapon->obj == PROJECTILES_TYPE_QV_KEY)
            return 1;
    }
    return 0;
}

s32 jarninvCheckHasKeyFlags(u32 want) {
    u32 held = 0;
    INV_FOR_EACH(e) {
        if (e->type != INV_ITEM_PROP) continue;
        PropRecord *prop = e->type_inv_item.type_prop.prop;
        if (!prop || prop->type != PROP_TYPE_OBJ || !prop->obj || prop->obj->header.type != PROPDEF_KEY) continue;
        // Flags add up over the keys: one with 1 and one with 2 together satisfy a want of 3. A
        // want of 0 still needs one key in the ring.
        held |= ((KeyRecord *)prop->obj)->keyflags;
        if ((held & want) == want) return 1;
    }
    return 0;
}

void jarninvSetAllGunsFlag(s32 on) { inv()->equipallguns = on; }
s32 jarninvGetAllGunsFlag(void) { return inv()->equipallguns; }

// --- Adding and removing ---------------------------------------------------------------------

s32 jarninvAddInvItem(s32 item) {
    // Gives 1 for a new weapon, 0 for one already held or covered by the all-guns flag, and
    // JARNINV_NO_ROOM when the slots are full.
    if (jarninvHasInvItem(item)) return 0;
    bool counted = inv()->equipallguns && item <= ITEM_LAST_CYCLED;
    InvItem *slot = jarninvGetNextAvailItem();
    // A weapon the all-guns flag covers is usable without a slot, so a full inventory is no
    // failure for it.
    if (!slot) return counted ? 0 : JARNINV_NO_ROOM;
    slot->type = INV_ITEM_WEAPON;
    slot->type_inv_item.type_weap.weapon = item;
    jarninvInsertItem(slot);
    return counted ? 0 : 1;
}

// Adds only the pair entry. The single weapons are neither checked nor added, so callers add those
// themselves.
s32 jarninvAddDoublesInvItem(s32 right, s32 left) {
    if (jarninvHasDualWeapon(right, left)) return 0;
    InvItem *slot = jarninvGetNextAvailItem();
    if (!slot) return JARNINV_NO_ROOM;
    slot->type = INV_ITEM_DUAL;
    slot->type_inv_item.type_dual.weapon_right = right;
    slot->type_inv_item.type_dual.weapon_left = left;
    jarninvInsertItem(slot);
    return 1;
}

// There is no check for a prop already held; a second call with it would use a second slot.
s32 jarninvAddPropToInv(PropRecord *prop) {
    InvItem *slot = jarninvGetNextAvailItem();
    if (!slot) return JARNINV_NO_ROOM;
    slot->type = INV_ITEM_PROP;
    slot->type_inv_item.type_prop.prop = prop;
    jarninvInsertItem(slot);
    return 1;
}

// Adds the single weapon first, then settles a linked pair over two pickups: the first leaves its
// id on the other copy, and the second uses that id to add the pair.
s32 jarninvAddWeaponByProp(PropRecord *prop) {
    WeaponObjRecord *w = invWeaponOfProp(prop);
    if (!w) return 0;
    // 1. Without room the object stays as it is: its links wait for a later try.
    s32 single = jarninvAddInvItem(w->weaponnum);
    if (single == JARNINV_NO_ROOM) return JARNINV_NO_ROOM;
    // Tells which hand this copy belongs to, and so the order of the two ids in the pair.
    bool left = (w->base.flags & PROPFLAG_WEAPON_LEFTHANDED) != 0;
    // 2. The first of two linked copies: the pair waits for the second.
    if (w->dualweapon) {
        WeaponObjRecord *other = (WeaponObjRecord *)w->dualweapon;
        s32 held = left ? jarninvHasDualWeapon(other->weaponnum, w->weaponnum)
                        : jarninvHasDualWeapon(w->weaponnum, other->weaponnum);
        // With two linked copies of weapon 5, taking the right one writes 5 here and cuts both
        // links. Taking the left one then finds no link but the id 5, and adds the pair (5, 5).
        other->LinkedWeaponType = w->weaponnum;
        other->dualweapon = nullptr;
        w->dualweapon = nullptr;
        return held ? 0 : 1;
    }
    // 3.
    if (w->LinkedWeaponType < 0) return single;
    // 4. The second copy completes the pair.
    return left ? jarninvAddDoublesInvItem(w->LinkedWeaponType, w->weaponnum)
                : jarninvAddDoublesInvItem(w->weaponnum, w->LinkedWeaponType);
}

void jarninvAddTextOverride(RenameObjectRecord *o) {
    if (!o || !g_CurrentPlayer) return;
    textoverride *t = (textoverride *)o;
    // Pushed to the front, so the newest override for an object or weapon is the one found. The
    // record itself is linked in, so it must stay in memory as long as the list is used.
    t->next = (textoverride *)inv()->textoverrides;
    inv()->textoverrides = t;
}

void jarninvRemoveItemByID(s32 weapon) {
    s32 count;
    InvItem *slots = jarninvGetSlots(&count);
    // Walks the slot array and not the ring, because removal clears an entry's links. All matching
    // singles and weapon props go, while pair entries stay.
    for (s32 i = 0; i < count; i++) {
        InvItem *e = &slots[i];
        bool match = false;
        if (e->type == INV_ITEM_WEAPON) match = e->type_inv_item.type_weap.weapon == weapon;
        if (e->type == INV_ITEM_PROP) {
            WeaponObjRecord *w = invWeaponOfProp(e->type_inv_item.type_prop.prop);
            match = w && w->weaponnum == weapon;
        }
        if (match) jarninvRemoveItem(e);
    }
}

ObjectRecord *jarninvRemovePropWeaponByID(s32 weapon) {
    InvItem *head = invHead();
    if (!head) return nullptr;
    InvItem *e = head;
    do {
        // Steps before testing, so the search begins at the second entry and tests the head last.
        e = e->next;
        if (e->type == INV_ITEM_PROP) {
            WeaponObjRecord *w = invWeaponOfProp(e->type_inv_item.type_prop.prop);
            if (w && w->weaponnum == weapon) {
                jarninvRemoveItem(e);
                // Leaves at once after the removal, since e's links are now null. The object
                // itself remains and is handed to the caller.
                return &w->base;
            }
        }
    } while (e != head);
    return nullptr;
}

// --- Cycling ----------------------------------------------------------------------------------

static bool invPasses(s32 weapon, s32 requireammo) { return !requireammo || jarnwalkItemHasAmmo(weapon); }

// Ammo for either hand is enough for a pair.
static bool invPairPasses(const InvItem *e, s32 requireammo) {
    return !requireammo || jarnwalkItemHasAmmo(e->type_inv_item.type_dual.weapon_right) ||
           jarnwalkItemHasAmmo(e->type_inv_item.type_dual.weapon_left);
}

// Whether an entry comes after the selection (r, l). From (5, 0) the pair (5, 5) does, but the
// single 5 does not. The upper id limit holds for singles only, and props do not qualify.
static bool invAfter(const InvItem *e, s32 r, s32 l, s32 requireammo) {
    if (e->type == INV_ITEM_WEAPON) {
        s32 w = e->type_inv_item.type_weap.weapon;
        return w <= ITEM_LAST_CYCLED && w > r && invPasses(w, requireammo);
    }
    if (e->type == INV_ITEM_DUAL) {
        s32 a = e->type_inv_item.type_dual.weapon_right, b = e->type_inv_item.type_dual.weapon_left;
        return (a > r || (a == r && b > l)) && invPairPasses(e, requireammo);
    }
    return false;
}

// The mirror of invAfter, with one addition: the single r comes before its own pairs, so from (5,
// 5) the single 5 qualifies through l > 0.
static bool invBefore(const InvItem *e, s32 r, s32 l, s32 requireammo) {
    if (e->type == INV_ITEM_WEAPON) {
        s32 w = e->type_inv_item.type_weap.weapon;
        return w <= ITEM_LAST_CYCLED && (w < r || (w == r && l > 0)) && invPasses(w, requireammo);
    }
    if (e->type == INV_ITEM_DUAL) {
        s32 a = e->type_inv_item.type_dual.weapon_right, b = e->type_inv_item.type_dual.weapon_left;
        return (a < r || (a == r && b < l)) && invPairPasses(e, requireammo);
    }
    return false;
}

// Expects a weapon or a pair. Props are turned away by invAfter and invBefore before this is
// reached.
static void invSelection(const InvItem *e, s32 *r, s32 *l) {
    if (e->type == INV_ITEM_WEAPON) {
        *r = e->type_inv_item.type_weap.weapon;
        *l = 0;
    } else {
        *r = e->type_inv_item.type_dual.weapon_right;
        *l = e->type_inv_item.type_dual.weapon_left;
    }
}

// The ring's part of a cycle: the first qualifying entry from the head
// onwards (forward) or from the tail backwards; without requireammo the scan
// wraps round once. False when no entry qualifies.
static bool invRingStep(bool forward, s32 r, s32 l, s32 requireammo, s32 *outR, s32 *outL) {
    InvItem *head = invHead();
    if (!head) return false;
    for (s32 pass = 0; pass < 2; pass++) {
        // The ring is sorted, so the first match from the head, or from the tail going back, is
        // also the nearest one.
        InvItem *start = forward ? head : head->prev;
        InvItem *e = start;
        do {
            if (forward ? invAfter(e, r, l, requireammo) : invBefore(e, r, l, requireammo)) {
                invSelection(e, outR, outL);
                return true;
            }
            e = forward ? e->next : e->prev;
        } while (e != start);
        if (requireammo) return false;
        // The wrap repeats the scan from below or above all ids, so that it finds the first or
        // last entry that can be cycled to.
        r = l = forward ? -1 : INV_KEY_ABOVE_ALL;
    }
    return false;
}

// Both steps stay in the range ITEM_FIST to ITEM_LAST_CYCLED and wrap at its ends; an id from
// outside is brought back into it.
static s32 invNextCycled(s32 id) { return id >= ITEM_LAST_CYCLED || id < ITEM_FIST ? ITEM_FIST : id + 1; }
static s32 invPrevCycled(s32 id) { return id <= ITEM_FIST || id > ITEM_LAST_CYCLED + 1 ? ITEM_LAST_CYCLED : id - 1; }
static bool invDoubles(s32 id) { return jarnwalkItemCheckBitflags(id, WEAPONSTATBITFLAG_DOUBLES) != 0; }

void jarninvCycleForward(s32 *nextright, s32 *nextleft, s32 requireammo) {
    const s32 r = *nextright, l = *nextleft;
    // Starts as the present selection, so without a match the weapon does not change.
    s32 a = r, b = l;
    bool found = invRingStep(true, r, l, requireammo, &a, &b);
    if (!inv()->equipallguns) {
        *nextright = a;
        *nextleft = b;
        return;
    }
    // The all-guns run of 1-32 merged with the ring.
    bool solo = getPlayerCount() == 1;
    // A single that can be doubled is followed by its own pair, unless the ring has an earlier
    // one. From (5, 0) the next is (5, 5), but a ring pair (5, 3) comes first.
    if (solo && invDoubles(r) && l < r && invPasses(r, requireammo)) {
        if (!(found && a == r && b <= r)) {
            *nextright = *nextleft = r;
            return;
        }
        if (b != l) {
            *nextright = a;
            *nextleft = b;
            return;
        }
    } else if (found && a == r && b != l) {
        *nextright = a;
        *nextleft = b;
        return;
    }
    s32 n = r;
    // Tries the ids after r in turn, so (5, 5) goes on to (6, 0) when 6 passes. The count limits
    // it to one round when nothing has ammo.
    for (s32 i = 0; i < ITEM_LAST_CYCLED; i++) {
        n = invNextCycled(n);
        if (invPasses(n, requireammo)) {
            *nextright = n;
            *nextleft = 0;
            return;
        }
        // The ring's pick has been reached without passing as a single, as with a pair that has
        // ammo for its left hand only; the pick is then taken as it is.
        if (found && n == a) break;
    }
    *nextright = a;
    *nextleft = b;
}

void jarninvCycleBackward(s32 *nextright, s32 *nextleft, s32 requireammo) {
    const s32 r = *nextright, l = *nextleft;
    s32 a = r, b = l;
    bool found = invRingStep(false, r, l, requireammo, &a, &b);
    if (!inv()->equipallguns) {
        *nextright = a;
        *nextleft = b;
        return;
    }
    bool solo = getPlayerCount() == 1;
    // Leaving a pair goes back to its own right weapon first, (5, 5) to 5, while a single goes to
    // the id before it.
    s32 e = l != 0 ? r : invPrevCycled(r);
    if (!(found && a == e)) {
        bool reached = false;
        if (requireammo) {
            // Skips ids without ammo, but not beyond the ring's pick, which would then be the
            // nearer choice.
            for (s32 i = 0; i < ITEM_LAST_CYCLED && !invPasses(e, requireammo); i++) {
                e = invPrevCycled(e);
                if (found && e == a) {
                    reached = true;
                    break;
                }
            }
        }
        // No ring entry lies in between, so the id wins, as a pair where doubles are allowed: (6,
        // 0) goes to (5, 5). The test on e and r keeps (5, 5) from giving itself again, so it goes
        // to (5, 0).
        if (!reached) {
            *nextright = e;
            *nextleft = solo && invDoubles(e) && (e != r || e < l) ? e : 0;
            return;
        }
    }
    // The ring and the id run meet at the same weapon. Its pair (e, e) sorts above a pick with a
    // smaller left id, so from (6, 0) a ring single 5 yields (5, 5) first, unless the selection is
    // already at or below that pair.
    if (solo && invDoubles(e) && invPasses(e, requireammo) && !(e == r && l <= e) && b < e) {
        *nextright = *nextleft = e;
        return;
    }
    *nextright = a;
    *nextleft = b;
}

// --- The watch list ---------------------------------------------------------------------------

static bool invListed(const InvItem *e) {
    // With all guns on, the cycled ids are listed by number ahead of the ring, so their ring
    // entries are left out to avoid showing them twice.
    if (e->type == INV_ITEM_WEAPON) return !inv()->equipallguns || e->type_inv_item.type_weap.weapon > ITEM_LAST_CYCLED;
    if (e->type != INV_ITEM_PROP) return false;
    PropRecord *prop = e->type_inv_item.type_prop.prop;
    // Keeps props without an object off the list, which lets the text functions use prop->obj of a
    // listed entry untested.
    if (!prop || !prop->obj) return false;
    if (prop->type == PROP_TYPE_WEAPON) return (prop->weapon->runtime_bitflags & INV_RUNTIMEBIT_LISTED) != 0;
    if (prop->type == PROP_TYPE_OBJ) return (prop->obj->flags2 & PROPFLAG2_NOT_LISTED) == 0;
    return false;
}

static s32 invAllGunsListed(void) { return inv()->equipallguns ? ITEM_LAST_CYCLED : 0; }

// Must use the same rules as jarninvGetItemByIndex, since callers walk the indices from 0 up to
// this count.
s32 jarninvCountTotalItemsInInv(void) {
    if (!g_CurrentPlayer) return 0;
    s32 n = invAllGunsListed();
    INV_FOR_EACH(e) n += invListed(e);
    return n;
}

InvItem *jarninvGetItemByIndex(s32 index) {
    if (!g_CurrentPlayer) return nullptr;
    // The all-guns ids take the first ITEM_LAST_CYCLED places, so an index there gives null and
    // callers work out the id themselves.
    index -= invAllGunsListed();
    if (index < 0) return nullptr;
    INV_FOR_EACH(e) {
        // The index counts down on listed entries only, because the decrement is not reached for
        // the others.
        if (invListed(e) && index-- == 0) return e;
    }
    return nullptr;
}

static bool invAllGunsIndex(s32 index) { return inv()->equipallguns && index >= 0 && index < ITEM_LAST_CYCLED; }

s32 jarninvGetTextbyInvIndex(s32 index) {
    if (!g_CurrentPlayer) return 0;
    InvItem *e = jarninvGetItemByIndex(index);
    if (e && e->type == INV_ITEM_WEAPON) return e->type_inv_item.type_weap.weapon;
    if (e) {
        // A prop shows as the weapon its text override names, or as unarmed without one.
        textoverride *t = jarninvGetTextbyObj(e->type_inv_item.type_prop.prop->obj);
        return t ? t->weapon : ITEM_UNARMED;
    }
    // List places start at 0 and ids at 1, so place 0 of the all-guns run is id 1.
    return invAllGunsIndex(index) ? index + 1 : ITEM_UNARMED;
}

typedef const char *(*InvItemText)(s32 item);

// The text of entry index: the override's field when set, else the item's.
static const char *invEntryText(s32 index, u32 textoverride::*field, InvItemText itemText) {
    if (!g_CurrentPlayer) return itemText(ITEM_UNARMED);
    InvItem *e = jarninvGetItemByIndex(index);
    if (!e) return itemText(invAllGunsIndex(index) ? index + 1 : ITEM_UNARMED);
    if (e->type == INV_ITEM_WEAPON) {
        s32 w = e->type_inv_item.type_weap.weapon;
        textoverride *t = jarninvGetTextbyWeaponID(w);
        // A zero field falls back to the item's own text, so an override may replace just some of
        // the four texts.
        return t && t->*field ? langGet((s32)(t->*field)) : itemText(w);
    }
    textoverride *t = jarninvGetTextbyObj(e->type_inv_item.type_prop.prop->obj);
    if (!t) return itemText(ITEM_UNARMED);
    return t->*field ? langGet((s32)(t->*field)) : itemText(t->weapon);
}

const char *jarninvGetNameByIndex(s32 index) {
    return invEntryText(index, &textoverride::shorttext, get_ptr_short_watch_text_for_item);
}
const char *jarninvGetLongNameByIndex(s32 index) {
    return invEntryText(index, &textoverride::longtext, get_ptr_long_watch_text_for_item);
}
const char *jarninvGetFirstTitlebyIndex(s32 index) {
    return invEntryText(index, &textoverride::titletext1, get_ptr_first_title_line_item);
}
const char *jarninvGetSecondTitlebyIndex(s32 index) {
    return invEntryText(index, &textoverride::titletext2, get_ptr_second_title_line_item);
}

// Goes from list place to item id to the item's row. The getters below read the row without a
// test, so itemsGetRow must give one for each id, unarmed included.
static const GunModelFileRecord *invShownRow(s32 index) { return itemsGetRow(jarninvGetTextbyInvIndex(index)); }

f32 jarninvGetHoffsetForIndex(s32 index) { return invShownRow(index)->equip_watch_x; }
f32 jarninvGetVoffsetForIndex(s32 index) { return invShownRow(index)->equip_watch_y; }
f32 jarninvGetDepthForIndex(s32 index) { return invShownRow(index)->equip_watch_z; }
f32 jarninvGetVposWatchForIndex(s32 index) { return invShownRow(index)->watch_pos_x; }
f32 jarninvGetHposWatchForIndex(s32 index) { return invShownRow(index)->watch_pos_y; }
f32 jarninvGetDepthWatchForIndex(s32 index) { return invShownRow(index)->watch_pos_z; }
f32 jarninvGetXrotWatchForIndex(s32 index) { return invShownRow(index)->x_rotation; }
f32 jarninvGetYrotWatchForIndex(s32 index) { return invShownRow(index)->y_rotation; }
f32 jarninvGet45AngleForIndex(s32) { return INV_LIST_ANGLE; }
f32 jarninvGetDifferent45AngleForIndex(s32) { return INV_LIST_ANGLE; }

s32 jarninvGetCurEquippedItem(void) { return g_CurrentPlayer ? inv()->equipcuritem : -1; }
void jarninvSetCurEquippedItem(s32 index) { inv()->equipcuritem = index; }

// Sets the list position to the first entry showing the right hand's weapon, or to the top when it
// is not listed.
void jarninvDetermineEquippedItem(void) {
    s32 right = getCurrentPlayerWeaponId(GUNRIGHT);
    s32 count = jarninvCountTotalItemsInInv();
    for (s32 i = 0; i < count; i++) {
        if (jarninvGetTextbyInvIndex(i) == right) {
            inv()->equipcuritem = i;
            return;
        }
    }
    inv()->equipcuritem = 0;
}

// --- Texts -------------------------------------------------------------------------------------

textoverride *jarninvGetTextbyObj(ObjectRecord *obj) {
    if (!obj || !g_CurrentPlayer) return nullptr;
    for (textoverride *t = (textoverride *)inv()->textoverrides; t; t = t->next) {
        if (t->obj == obj) return t;
    }
    return nullptr;
}

textoverride *jarninvGetTextbyWeaponID(s32 weapon) {
    if (!g_CurrentPlayer) return nullptr;
    for (textoverride *t = (textoverride *)inv()->textoverrides; t; t = t->next) {
        // An override with a nonzero objoffset is tied to an object, so it does not apply to the
        // weapon id in general.
        if (t->objoffset == 0 && t->weapon == weapon) return t;
    }
    return nullptr;
}

const char *jarninvGetActivatedTextObject(ObjectRecord *obj) {
    textoverride *t = jarninvGetTextbyObj(obj);
    // Null tells the caller that there is no special pickup text, either because no override
    // exists or because its field is zero.
    return t && t->pickuptext ? langGet((s32)t->pickuptext) : nullptr;
}

const char *jarninvGetActivatedTextWeapon(s32 weapon) {
    textoverride *t = jarninvGetTextbyWeaponID(weapon);
    return t && t->pickuptext ? langGet((s32)t->pickuptext) : nullptr;
}

// --- Held time ---------------------------------------------------------------------------------

void jarninvIncrementHeldTime(s32 w1, s32 w2) {
    if (!jarnwalkItemCheckBitflags(w1, WEAPONSTATBITFLAG_FAVOURITE)) return;
    // A left weapon that does not count as a favourite is stored as 0, so the time goes to the
    // right weapon alone.
    if (!jarnwalkItemCheckBitflags(w2, WEAPONSTATBITFLAG_FAVOURITE)) w2 = 0;
    gunheld *table = inv()->gunheldarr;
    gunheld *least = nullptr;
    s32 i = 0;
    // Entries fill from the front, so the first negative total ends the used part. The same
    // weapons in swapped hands have an entry of their own.
    for (; i < GUNHELD_ENTRIES && table[i].totaltime >= 0; i++) {
        if (table[i].weapon1 == w1 && table[i].weapon2 == w2) {
            table[i].totaltime += g_ClockTimer;
            return;
        }
        if (!least || table[i].totaltime < least->totaltime) least = &table[i];
    }
    // A new combination takes the first unused entry. In a full table it replaces the one with the
    // least time, the earlier of two equals, and its count starts at this tick's time.
    gunheld *slot = i < GUNHELD_ENTRIES ? &table[i] : least;
    *slot = {w1, w2, g_ClockTimer};
}

s32 jarninvGetWeaponOfChoice(s32 *right, s32 *left) {
    const gunheld *best = nullptr;
    for (const gunheld &g : inv()->gunheldarr) {
        // The strict compare keeps the earlier of two equal totals. A total of 0 still counts as
        // used, and -1 is returned only when no entry is.
        if (g.totaltime >= 0 && (!best || g.totaltime > best->totaltime)) best = &g;
    }
    *right = best ? best->weapon1 : 0;
    *left = best ? best->weapon2 : 0;
    return best ? best->totaltime : -1;
}
