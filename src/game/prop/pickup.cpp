// Collecting objects (see pickup.h).
#include "game/prop/pickup.h"

#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/player/ammo.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "game/prop/door.h"
#include "game/prop/objfree.h"
#include "game/prop/objmove.h"
#include "game/prop/projectile.h"
#include "game/prop/proptick.h"
#include "game/prop/alarm.h"
#include "game/prop/setup.h"
#include "port_console.h"
#include "snd.h"

#include <math.h>
#include <string.h>

// --- Texts -----------------------------------------------------------------------------------

static const char *pickupText(s32 index) { return langGet(PICKUP_TEXT_BANK_BASE + index); }

// Appends s to the text, cut at the buffer's end.
static void textAppend(char *text, const char *s) {
    // One byte is kept back for the terminator. With 95 characters in the 100-byte buffer, room is
    // 4, so a longer s loses its tail and the result stays terminated.
    const size_t have = strnlen(text, PICKUP_TEXT_MAX - 1);
    const size_t room = PICKUP_TEXT_MAX - 1 - have;
    const size_t n = strnlen(s, room);
    memcpy(text + have, s, n);
    text[have + n] = '\0';
}

static void textAppendIndex(char *text, s32 index) { textAppend(text, pickupText(index)); }

// Three or more players see the item's name alone.
static bool shortTexts(void) { return getPlayerCount() >= 3; }

void append_text_picked_up(char *text, s32, s32) { textAppendIndex(text, PICKUP_TEXT_PICKED_UP); }

// Picks the words between "picked up" and the ammo's name from the type and from whether the
// quantity is exactly one. Type 5 gives text 2 for one round and text 1 for several; types 1 to 3
// and 23 use text 1 for both. A type outside the listed ranges adds nothing.
void append_text_ammo_amount_word(char *text, s32 type, s32 quantity) {
    const bool one = quantity == 1;
    s32 index = -1;
    if ((type >= 4 && type <= 14) || (type >= 17 && type <= 21))
        index = one ? 2 : 1;
    else if ((type >= 1 && type <= 3) || type == 23)
        index = 1;
    else if (type == 15 || type == 16)
        index = one ? 3 : 1;
    else if (type == 22 || type == 29)
        index = one ? 4 : 1;
    if (index >= 0) textAppendIndex(text, index);
}

// Appends the ammo's name in singular or plural form. Knives and dynamite are put together from
// two texts each, and the part that depends on the quantity comes second for knives but first for
// dynamite.
void apped_text_ammotype(char *text, s32 type, s32 quantity) {
    // The name of each ammo type that has one of its own (0: none).
    static const s8 kNames[AMMOTYPE_MAX] = {
        0, 5, 5, 5, 6, 9, 11, 12, 13, 14, 0, 10, 7, 8, 19, 20, 21, 22, 23, 0, 27, 28, 29, 31, 0, 0, 0, 0, 0, 30,
    };
    if (type == AMMO_KNIFE) {
        textAppendIndex(text, 15);
        textAppendIndex(text, quantity == 1 ? 16 : 17);
        return;
    }
    if (type == AMMO_DYNAMITE) {
        textAppendIndex(text, quantity == 1 ? 25 : 26);
        textAppendIndex(text, 24);
        return;
    }
    // The unsigned compare also rejects negative types, which then count as having no name.
    const s32 name = (u32)type < AMMOTYPE_MAX ? kNames[type] : 0;
    // Name 5, shared by types 1 to 3, reads the same for any quantity, so it skips the ending
    // added below.
    if (name == 5) {
        textAppendIndex(text, name);
        return;
    }
    if (name) textAppendIndex(text, name);
    // Added even when the type has no name of its own, so such a type with a quantity above one
    // still yields some text.
    if (quantity > 1) textAppendIndex(text, 18);
}

// Builds the whole ammo line from an empty buffer. With j_text_trigger set, the name comes before
// "picked up" and there is no amount word; otherwise "picked up" and the amount word lead and the
// line ends in a full stop. With three or more players only the name and the line end remain.
void prepare_ammo_type_collection_text(char *text, s32 type, s32 quantity) {
    text[0] = '\0';
    const bool full = !shortTexts();
    if (j_text_trigger) {
        apped_text_ammotype(text, type, quantity);
        if (full) append_text_picked_up(text, type, quantity);
        textAppend(text, "\n");
        return;
    }
    if (full) {
        append_text_picked_up(text, type, quantity);
        append_text_ammo_amount_word(text, type, quantity);
    }
    apped_text_ammotype(text, type, quantity);
    textAppend(text, ".\n");
}

// The items told as ammo, with their ammo type.
static s32 itemToldAsAmmo(s32 item) {
    // Any value other than AMMO_NONE makes the caller word the item as one unit of that ammo, so
    // these items need no entry in the weapon name table.
    switch (item) {
    case ITEM_THROWKNIFE: return AMMO_KNIFE;
    case ITEM_GRENADE: return AMMO_GRENADE;
    case ITEM_TIMEDMINE: return AMMO_TIMEDMINE;
    case ITEM_PROXIMITYMINE: return AMMO_PROXMINE;
    case ITEM_REMOTEMINE: return AMMO_REMOTEMINE;
    case ITEM_BOMBCASE: return AMMO_BOMBCASE;
    case ITEM_PLASTIQUE: return AMMO_PLASTIQUE;
    case ITEM_BUG: return AMMO_BUG;
    case ITEM_MICROCAMERA: return AMMO_MICRO_CAMERA;
    case ITEM_KELDAROTHKEY: return AMMO_QVKEY;
    case ITEM_ROCKETROUND: return AMMO_ROCKETS;
    case ITEM_GRENADEROUND: return AMMO_GRENADEROUND;
    case ITEM_TOKEN: return AMMO_TOKEN;
    default: return AMMO_NONE;
    }
}

// The weapon's name in the bank; any other item (and any id outside the
// item table) is "a new weapon".
static s32 weaponNameIndex(s32 item) {
    static const struct {
        s32 item, index;
    } kNames[] = {
        {ITEM_KNIFE, 32},         {ITEM_WPPK, 33},          {ITEM_WPPKSIL, 34},       {ITEM_TT33, 35},
        {ITEM_SKORPION, 36},      {ITEM_AK47, 37},          {ITEM_UZI, 38},           {ITEM_MP5K, 39},
        {ITEM_MP5KSIL, 40},       {ITEM_TOVRIN, 41},        {ITEM_M16, 42},           {ITEM_FNP90, 43},
        {ITEM_SHOTGUN, 44},       {ITEM_AUTOSHOT, 45},      {ITEM_SNIPERRIFLE, 46},   {ITEM_GRENADELAUNCH, 47},
        {ITEM_ROCKETLAUNCH, 48},  {ITEM_RUGER, 49},         {ITEM_ZALVENGUN, 50},     {ITEM_LASER, 51},
        {ITEM_FLAREPISTOL, 52},   {ITEM_PITONGUN, 53},      {ITEM_SILVERWPPK, 54},    {ITEM_GOLDWPPK, 55},
        {ITEM_KEYCARD, 56},       {ITEM_KEYYALE, 57},       {ITEM_KEYBOLT, 58},
    };
    // A linear search by item id, so the order of the entries does not matter.
    for (const auto &n : kNames)
        if (n.item == item) return n.index;
    return PICKUP_TEXT_NEW_WEAPON;
}

// Fills text with the line for a collected item. Items told as ammo go through the ammo wording
// with a quantity of 1; the others use the weapon name table, with the same two word orders as the
// ammo line.
void generate_language_specific_text_for_weapon(char *text, s32 item) {
    const s32 ammo = itemToldAsAmmo(item);
    if (ammo != AMMO_NONE) {
        prepare_ammo_type_collection_text(text, ammo, 1);
        return;
    }
    text[0] = '\0';
    const bool full = !shortTexts();
    if (j_text_trigger) {
        textAppendIndex(text, weaponNameIndex(item));
        if (full) {
            const size_t n = strlen(text);
            // The name may end in a line break. It is cut so that "picked up" follows on the same
            // line, and one break is put back at the end.
            if (n && text[n - 1] == '\n') text[n - 1] = '\0';
            textAppendIndex(text, PICKUP_TEXT_PICKED_UP);
            textAppend(text, "\n");
        }
        return;
    }
    if (full) textAppendIndex(text, PICKUP_TEXT_PICKED_UP);
    // No line end is added on this path, unlike the ammo line.
    textAppendIndex(text, weaponNameIndex(item));
}

void display_text_when_ammo_collected(s32 type, s32 quantity) {
    char text[PICKUP_TEXT_MAX];
    prepare_ammo_type_collection_text(text, type, quantity);
    hudmsgBottomShow(text);
}

void display_text_for_weapon_in_lower_left_corner(s32 item) {
    char text[PICKUP_TEXT_MAX];
    generate_language_specific_text_for_weapon(text, item);
    hudmsgBottomShow(text);
}

// --- Sounds ----------------------------------------------------------------------------------

static void pickupSound(s32 sfx) { sndPlaySfx(g_sfxBankPtr, sfx, nullptr); }

void set_sound_effect_for_ammo_collection(s32 type) {
    // Keeps the type inside kKinds; the unsigned compare catches negative values too.
    if ((u32)type >= AMMOTYPE_MAX) return;
    // Per ammo type: 1 ammo, 2 mine, 3 knife, 0 none.
    static const u8 kKinds[AMMOTYPE_MAX] = {
        0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 1, 2, 0, 0, 0, 0, 0, 1,
    };
    static const s32 kSfx[4] = {0, PICKUP_AMMO_SFX, PICKUP_MINE_SFX, PICKUP_KNIFE_SFX};
    // Kind 0 is silent and covers types 0 and 24 to 28. The other kinds index kSfx, so a new kind
    // needs an entry there as well.
    if (kKinds[type]) pickupSound(kSfx[kKinds[type]]);
}

void set_sound_effect_for_weapontype_collection(s32 item) {
    // The gun sound is the default, so an item without a case below still makes a sound.
    s32 sfx = PICKUP_GUN_SFX;
    switch (item) {
    case ITEM_KNIFE: case ITEM_THROWKNIFE: sfx = PICKUP_KNIFE_SFX; break;
    case ITEM_LASER: sfx = PICKUP_LASER_SFX; break;
    case ITEM_GRENADE: case ITEM_ROCKETROUND: case ITEM_GRENADEROUND: sfx = PICKUP_AMMO_SFX; break;
    case ITEM_TIMEDMINE: case ITEM_PROXIMITYMINE: case ITEM_REMOTEMINE: case ITEM_BOMBCASE: case ITEM_PLASTIQUE:
    case ITEM_BUG: case ITEM_MICROCAMERA: sfx = PICKUP_MINE_SFX; break;
    default: break;
    }
    pickupSound(sfx);
}

// --- Ammo ------------------------------------------------------------------------------------

void add_ammo_to_inventory(s32 type, s32 amount, s32 playsound, s32 showtext) {
    // Nothing is given, shown or played for an empty amount, an unknown type or a count already at
    // its maximum. The item the ammo brings is skipped in these cases too.
    if (amount <= 0 || !ammoTypeValid(type)) return;
    const s32 have = check_cur_player_ammo_amount_in_inventory(type);
    if (have >= get_max_ammo_for_type(type)) return;
    // The call takes the new total, not the increase.
    give_cur_player_ammo(type, have + amount);
    if (showtext) display_text_when_ammo_collected(type, amount);
    if (playsound) set_sound_effect_for_ammo_collection(type);
    static const struct {
        s32 type, item, also;
    } kBrings[] = {
        {AMMO_GRENADE, ITEM_GRENADE, -1},        {AMMO_REMOTEMINE, ITEM_REMOTEMINE, ITEM_TRIGGER},
        {AMMO_PROXMINE, ITEM_PROXIMITYMINE, -1}, {AMMO_TIMEDMINE, ITEM_TIMEDMINE, -1},
        {AMMO_KNIFE, ITEM_THROWKNIFE, -1},       {AMMO_BOMBCASE, ITEM_BOMBCASE, -1},
        {AMMO_BUG, ITEM_BUG, -1},                {AMMO_MICRO_CAMERA, ITEM_MICROCAMERA, -1},
        {AMMO_QVKEY, ITEM_KELDAROTHKEY, -1},     {AMMO_PLASTIQUE, ITEM_PLASTIQUE, -1},
        {AMMO_TOKEN, ITEM_TOKEN, -1},
    };
    // Ammo that is itself a usable item also puts that item in the inventory, so grenades from a
    // crate can be selected. Remote mines bring their trigger as well. An also of -1 means no
    // second item.
    for (const auto &b : kBrings) {
        if (b.type != type) continue;
        jarninvAddInvItem(b.item);
        if (b.also >= 0) jarninvAddInvItem(b.also);
    }
}

// In a one-player stage ammo is scaled by the difficulty's multiplier (a
// magazine's or weapon's single round of other types is not).
static s32 soloScaled(s32 amount) {
    if (getPlayerCount() >= 2) return amount;
    // The cast drops the fraction: with a multiplier of 0.5, 5 rounds become 2 and a single round
    // becomes 0. Callers must therefore cope with a result of 0.
    return (s32)((f32)amount * g_SoloAmmoMultiplier);
}

// Gives the rounds one pickup is worth. The weapon argument matters for grenade rounds alone: a
// weapon brings 3 before scaling, a magazine exactly 1. Types without a case give 1, unscaled.
static s32 ammoPickupAmount(s32 type, bool weapon) {
    switch (type) {
    case AMMO_9MM: case AMMO_9MM_2: case AMMO_RIFLE: return soloScaled(10);
    case AMMO_SHOTGUN: case AMMO_MAGNUM: return soloScaled(5);
    case AMMO_ZALVENGUN: return soloScaled(3);
    case AMMO_GRENADEROUND: return weapon ? soloScaled(3) : 1;
    case AMMO_DARTS: return soloScaled(4);
    default: return 1;
    }
}

s32 get_ammo_in_magazine(const AmmoCrateRecord *mag) { return ammoPickupAmount(mag->ammoType, false); }

s32 ammo_collected_from_weapon(const WeaponObjRecord *weapon) {
    // This zero also keeps pickupWeapon from announcing ammo for a weapon that is already held.
    if (weapon->base.flags & PROPFLAG_NO_AMMO) return 0;
    return ammoPickupAmount(get_ammo_type_for_weapon(weapon->weaponnum), true);
}

static bool ammoBelowMax(s32 type) {
    return check_cur_player_ammo_amount_in_inventory(type) < get_max_ammo_for_type(type);
}

// A crate slot's ammo type: slots 0 and 1 both hold 9 mm.
static s32 crateSlotType(s32 slot) { return slot < 2 ? AMMO_9MM : slot + 1; }

// --- Kind queries ----------------------------------------------------------------------------

s32 objIsCollectable(const ObjectRecord *obj) {
    // The walk-over test uses this list to choose which flag rule applies, and objIsMortal uses it
    // to choose which flag decides. A kind added here changes both.
    switch (obj->header.type) {
    case PROPDEF_KEY: case PROPDEF_MAGAZINE: case PROPDEF_COLLECTABLE: case PROPDEF_HAT: case PROPDEF_AMMO:
    case PROPDEF_ARMOUR:
        return 1;
    default:
        return 0;
    }
}

// Doors are never mortal. Collectables are mortal only with the force flag, while everything else
// is mortal unless marked invincible. Armour is collectable but follows the second rule.
s32 objIsMortal(const ObjectRecord *obj) {
    if (obj->header.type == PROPDEF_DOOR) return 0;
    if (objIsCollectable(obj) && obj->header.type != PROPDEF_ARMOUR) return (obj->flags & PROPFLAG_FORCEMORTAL) != 0;
    return !(obj->flags & PROPFLAG_INVINCIBLE);
}

// Goes by kind alone and ignores the flags, so it can disagree with objIsMortal: a door is listed
// here but is not mortal there.
s32 check_if_destroyable_object_type(const ObjectRecord *obj) {
    switch (obj->header.type) {
    case PROPDEF_DOOR: case PROPDEF_PROP: case PROPDEF_ALARM: case PROPDEF_CCTV: case PROPDEF_MONITOR:
    case PROPDEF_MULTI_MONITOR: case PROPDEF_RACK: case PROPDEF_AUTOGUN: case PROPDEF_GAS_RELEASING:
    case PROPDEF_VEHICHLE: case PROPDEF_AIRCRAFT: case PROPDEF_UNK41: case PROPDEF_GLASS: case PROPDEF_SAFE:
    case PROPDEF_TANK: case PROPDEF_TINTED_GLASS:
        return 1;
    default:
        return 0;
    }
}

// --- Giving an object to the player ------------------------------------------------------------

// The last object that found the inventory full (logged once).
static const ObjectRecord *sNoRoomLogged;

void pickupResetForTest(void) { sNoRoomLogged = nullptr; }

// The object cannot be stored: it stays where it lies, nothing is given.
static s32 pickupNoRoom(const ObjectRecord *obj) {
    // The walk-over test can fail on the same object every frame, so only a change of object is
    // logged. Meeting A, then B, then A again gives three lines.
    if (sNoRoomLogged != obj) {
        sNoRoomLogged = obj;
        portConLogf("qv: pickup: inventory full - object type %d model %d stays where it lies\n", obj->header.type,
                    obj->obj);
    }
    return TICKOP_NONE;
}

// Free inventory slots, counted up to want.
static s32 freeSlots(s32 want) {
    s32 count, n = 0;
    InvItem *slots = jarninvGetSlots(&count);
    // Stops as soon as want is reached. A want of 0 returns 0, so the callers' check
    // "freeSlots(need) < need" passes when no slot is needed, and a null slot list counts as full.
    for (s32 i = 0; slots && i < count && n < want; i++)
        if (slots[i].type == INV_ITEM_FREE) n++;
    return n;
}

static bool tagged(const ObjectRecord *obj) { return (obj->runtime_bitflags & RUNTIMEBITFLAG_TAGGED) != 0; }

static void showText(s32 show, const char *own, s32 index) {
    // The object's own text wins over the standard one from the bank.
    if (show) hudmsgBottomShow(own ? own : pickupText(index));
}

// The object's contents are given: a tagged object goes into the inventory,
// any other is released (or waits for its regeneration).
static s32 pickupUsedUp(PropRecord *prop, ObjectRecord *obj) {
    // Callers check for a free slot before giving the contents. If storing the prop still fails,
    // the object is released like an untagged one.
    if (tagged(obj) && jarninvAddPropToInv(prop) != JARNINV_NO_ROOM) return TICKOP_GIVETOPLAYER;
    objFree(obj, 0, obj->header.state & PROPSTATE_RESPAWN);
    return TICKOP_FREE;
}

// Into the inventory as a prop, with its sound and text.
static s32 pickupAsProp(PropRecord *prop, ObjectRecord *obj, s32 show, s32 index) {
    // Storing comes first, because a refusal must leave the object in the world without sound or
    // text.
    if (jarninvAddPropToInv(prop) == JARNINV_NO_ROOM) return pickupNoRoom(obj);
    pickupSound(KEYCARD_SFX);
    showText(show, jarninvGetActivatedTextObject(obj), index);
    return TICKOP_GIVETOPLAYER;
}

static void pickupWeaponExtras(s32 item) {
    // A remote mine is no use without its trigger, so the two are given together.
    if (item == ITEM_REMOTEMINE) jarninvAddInvItem(ITEM_TRIGGER);
    if (item == ITEM_TOKEN) currentPlayerEquipWeaponWrapper(GUNRIGHT, ITEM_TOKEN);
}

// Gives a weapon object and its ammo to the player. An object with the text override flag stays in
// the inventory as a prop beside the hand weapon; any other is added through its prop and then
// used up. Room is checked before sounds, texts and ammo, since nothing here takes them back.
static s32 pickupWeapon(PropRecord *prop, ObjectRecord *obj, s32 show) {
    WeaponObjRecord *w = (WeaponObjRecord *)obj;
    const s32 item = w->weaponnum;
    const s32 type = get_ammo_type_for_weapon(item);
    const s32 q = ammo_collected_from_weapon(w);
    if (obj->runtime_bitflags & RUNTIMEBITFLAG_TEXTOVERRIDE) {
        // Kept as a prop: the hand weapon and the prop each need a slot.
        const bool handWeapon = item > ITEM_UNARMED && item <= ITEM_LAST_CYCLED;
        // A hand weapon not yet held takes one slot and the prop another, so 2 are needed; if the
        // weapon is already held, or is no hand weapon, the prop's slot is enough.
        const s32 need = handWeapon && !jarninvHasInvItem(item) ? 2 : 1;
        if (freeSlots(need) < need) return pickupNoRoom(obj);
        set_sound_effect_for_weapontype_collection(item);
        pickupWeaponExtras(item);
        if (handWeapon) jarninvAddInvItem(item);
        if (show) {
            const char *own = jarninvGetActivatedTextObject(obj);
            if (own)
                hudmsgBottomShow(own);
            else
                display_text_for_weapon_in_lower_left_corner(item);
        }
        // Given without text or sound, because the weapon has already had its own.
        if (type != AMMO_NONE) add_ammo_to_inventory(type, q, 0, 0);
        jarninvAddPropToInv(prop);
        return TICKOP_GIVETOPLAYER;
    }
    // A tagged weapon keeps its prop in the inventory too.
    const s32 need = tagged(obj) ? (jarninvHasInvItem(item) ? 1 : 2) : 0;
    // An untagged weapon has a need of 0 and passes here; whether it fits is then decided by the
    // result of jarninvAddWeaponByProp.
    if (freeSlots(need) < need) return pickupNoRoom(obj);
    const s32 added = jarninvAddWeaponByProp(prop);
    if (added == JARNINV_NO_ROOM) return pickupNoRoom(obj);
    set_sound_effect_for_weapontype_collection(item);
    pickupWeaponExtras(item);
    const char *own = jarninvGetActivatedTextWeapon(item);
    // A result of 1 is treated as a weapon that was not held before and is announced by name.
    // Otherwise, unless the weapon has its own text, the line names the ammo gained, and nothing
    // is shown when that ammo is already full.
    if (show && !own && added != 1) {
        // Already held: only its ammo, told as ammo.
        if (type != AMMO_NONE && q > 0 && ammoBelowMax(type)) {
            add_ammo_to_inventory(type, q, 0, 0);
            display_text_when_ammo_collected(type, q);
        }
    } else {
        if (show && own)
            hudmsgBottomShow(own);
        else if (show)
            display_text_for_weapon_in_lower_left_corner(item);
        // This path also runs with show at 0, so the ammo is given whether or not a text appears.
        if (type != AMMO_NONE && ammoBelowMax(type)) add_ammo_to_inventory(type, q, 0, 0);
    }
    // The weapon and ammo are handed over by now; this settles what becomes of the object and
    // which TICKOP the caller gets.
    return pickupUsedUp(prop, obj);
}

s32 propPickupByPlayer(PropRecord *prop, s32 show) {
    player *p = g_CurrentPlayer;
    // A dead player collects nothing, and neither does anyone in a frame where the clock does not
    // advance.
    if (!prop || !prop->obj || !p || p->jarndead || g_ClockTimer == 0) return TICKOP_NONE;
    ObjectRecord *obj = prop->obj;
    switch (obj->header.type) {
    case PROPDEF_KEY:
        return pickupAsProp(prop, obj, show, PICKUP_TEXT_KEY);
    case PROPDEF_MAGAZINE: {
        const AmmoCrateRecord *mag = (const AmmoCrateRecord *)obj;
        // A type from the file outside the ammo table gives nothing; the
        // magazine stays (the check logs it).
        if (!ammoTypeValid(mag->ammoType)) return TICKOP_NONE;
        // A tagged object will need a slot for itself, so this is checked before the ammo is
        // given. Otherwise the ammo could be handed out while the magazine stays and offers it
        // again.
        if (tagged(obj) && !freeSlots(1)) return pickupNoRoom(obj);
        add_ammo_to_inventory(mag->ammoType, get_ammo_in_magazine(mag), 1, show);
        return pickupUsedUp(prop, obj);
    }
    case PROPDEF_COLLECTABLE:
        return pickupWeapon(prop, obj, show);
    case PROPDEF_AMMO: {
        if (tagged(obj) && !freeSlots(1)) return pickupNoRoom(obj);
        const MultiAmmoCrateRecord *crate = (const MultiAmmoCrateRecord *)obj;
        for (s32 n = 0; n < AMMO_CRATE_SLOTS; n++) {
            // Each slot is scaled separately and rounded down, so a small slot can come to 0 and
            // is then skipped without a text.
            const s32 q = soloScaled(crate->slots[n].quantity);
            // The sound is off here because several slots may give ammo; one sound for the whole
            // crate follows the loop.
            if (q > 0) add_ammo_to_inventory(crateSlotType(n), q, 0, show);
        }
        pickupSound(PICKUP_AMMO_SFX);
        return pickupUsedUp(prop, obj);
    }
    case PROPDEF_ARMOUR: {
        if (tagged(obj) && !freeSlots(1)) return pickupNoRoom(obj);
        // The armour is credited only after the slot check, for the same reason as the magazine's
        // ammo.
        jarnviewAddCurrentPlayerArmor(((const BodyArmourRecord *)obj)->amount);
        pickupSound(ARMOUR_COLLECT_SFX);
        showText(show, jarninvGetActivatedTextObject(obj),
                 getPlayerCount() <= 2 ? PICKUP_TEXT_ARMOUR : PICKUP_TEXT_ARMOUR_SHORT);
        return pickupUsedUp(prop, obj);
    }
    default:
        // Kinds without a case, hats among them, are kept whole as props instead of being turned
        // into contents.
        return pickupAsProp(prop, obj, show, PICKUP_TEXT_SOMETHING);
    }
}

// --- The walk-over test ----------------------------------------------------------------------

static bool objInFlight(const ObjectRecord *obj) {
    // Both the flag and the pointer are required, which lets callers read obj->projectile once
    // this is true.
    return (obj->runtime_bitflags & RUNTIMEBITFLAG_HASPROJECTILE) && obj->projectile;
}

// Step 3 for a weapon object: 1 when it may be taken.
static bool weaponMayBeTaken(const WeaponObjRecord *w) {
    const s32 item = w->weaponnum;
    switch (item) {
    case ITEM_GRENADE: case ITEM_GRENADEROUND: case ITEM_TIMEDMINE: case ITEM_PROXIMITYMINE: case ITEM_REMOTEMINE:
    case ITEM_BOMBCASE: case ITEM_PLASTIQUE: case ITEM_BUG: case ITEM_MICROCAMERA:
        // Armed, or about to go.
        if (w->timer >= 0 || (w->base.runtime_bitflags & RUNTIMEBITFLAG_REMOVE)) return false;
        break;
    case ITEM_ROCKETROUND:
        if (objInFlight(&w->base)) return false;
        break;
    default:
        break;
    }
    // A weapon not held yet is taken at once; the ammo and pair checks below concern only one the
    // player already has.
    if (!jarninvHasInvItem(item)) return true;
    const s32 type = get_ammo_type_for_weapon(item);
    if (type == AMMO_NONE || ammoBelowMax(type)) return true;
    // Held with full ammo: only as the second weapon of a pair not yet held.
    s32 partner;
    // A linked weapon object names the partner directly; without one the stored weapon type is
    // used, and a negative type means there is no pair.
    if (w->dualweapon)
        partner = ((const WeaponObjRecord *)w->dualweapon)->weaponnum;
    else if (w->LinkedWeaponType < 0)
        return false;
    else
        partner = w->LinkedWeaponType;
    const bool left = (w->base.flags & PROPFLAG_WEAPON_LEFTHANDED) != 0;
    // The query takes the right-hand weapon first, so the arguments swap when this object is the
    // left-hand one. A pair already held refuses the object.
    return !(left ? jarninvHasDualWeapon(partner, item) : jarninvHasDualWeapon(item, partner));
}

// Step 3: the per-kind refusals.
static bool kindMayBeTaken(const ObjectRecord *obj) {
    switch (obj->header.type) {
    case PROPDEF_COLLECTABLE:
        return weaponMayBeTaken((const WeaponObjRecord *)obj);
    case PROPDEF_MAGAZINE: {
        const s32 type = ((const AmmoCrateRecord *)obj)->ammoType;
        // The type check must come first, as it keeps an invalid type from reaching the ammo
        // counts.
        return ammoTypeValid(type) && ammoBelowMax(type);
    }
    case PROPDEF_AMMO: {
        if (!objIsHealthy(obj)) return false;
        const MultiAmmoCrateRecord *crate = (const MultiAmmoCrateRecord *)obj;
        // One slot the player can still use is enough to take the whole crate; the slots that are
        // already full add nothing.
        for (s32 n = 0; n < AMMO_CRATE_SLOTS; n++)
            if (crate->slots[n].quantity && ammoBelowMax(crateSlotType(n))) return true;
        return false;
    }
    case PROPDEF_ARMOUR: {
        // Armour must exceed what the player wears, so an equal amount stays on the floor.
        if (((const BodyArmourRecord *)obj)->amount <= g_CurrentPlayer->jarnarmour) return false;
        if (getPlayerCount() >= 2) {
            // In these two multiplayer scenarios the player holding the flag or the Zalven gun is
            // refused armour.
            if (get_scenario() == SCENARIO_BRAKK && jarninvIsAliveWithFlag()) return false;
            if (get_scenario() == SCENARIO_OSTAK && jarninvHasZalvenGun()) return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// The player's floor tile: the prop's, else the collision record's.
static StandTile *playerTile(const player *p) {
    return p->prop->stan ? p->prop->stan : p->collision_info.current_tile_ptr;
}

s32 objTickPlayer(PropRecord *prop) {
    player *p = g_CurrentPlayer;
    if (!prop || !prop->obj || !p || !p->prop) return TICKOP_NONE;
    ObjectRecord *obj = prop->obj;
    // 1. Eligible.
    if (objIsCollectable(obj) && obj->header.type != PROPDEF_HAT) {
        // A collectable kind is open to walking over unless a flag forbids it. Other kinds, and
        // hats, need the walk-over flag to be set.
        if (obj->flags & (PROPFLAG_UNCOLLECTABLE | PROPFLAG_USE_PICKUP)) return TICKOP_NONE;
    } else if (!(obj->flags & PROPFLAG_WALKOVER_PICKUP) || (obj->flags & PROPFLAG_USE_PICKUP)) {
        return TICKOP_NONE;
    }
    // 2. In flight without a contact yet, or shut in a safe.
    if (objInFlight(obj) && obj->projectile->refreshrate > 0 && obj->projectile->unk90 == 0) return TICKOP_NONE;
    // An object shut in a safe is within reach by distance alone, so it has to be refused
    // separately.
    if (!objCanPickupFromSafe(obj)) return TICKOP_NONE;
    // 3.
    if (!kindMayBeTaken(obj)) return TICKOP_NONE;
    // 4. Looking steeply down.
    if (jarnviewGetPlayerPitchRadians() < PICKUP_PITCH_LIMIT && p->magnetattracttime < 0) return TICKOP_NONE;
    // 5. Reach.
    const bool magnet = p->magnetattracttime >= PICKUP_MAGNET_TICKS;
    // The magnet widens both limits, and step 4 above lets an attracting magnet through even while
    // the player looks down.
    const f32 reach = magnet ? PICKUP_MAGNET_REACH : PICKUP_REACH;
    const f32 height = magnet ? PICKUP_MAGNET_REACH_HEIGHT : PICKUP_REACH_HEIGHT;
    const coord3d &at = p->prop->pos;
    const f32 dx = obj->runtime_pos.x - at.x, dy = obj->runtime_pos.y - at.y, dz = obj->runtime_pos.z - at.z;
    // The reach is an upright cylinder with its edge included: an offset of 60 and 80 gives 10000,
    // exactly 100 squared, and still counts.
    if (dx * dx + dz * dz > reach * reach || dy > height || dy < -height) return TICKOP_NONE;
    // 6. A clear floor line that ends on the object's own tile.
    if (!(obj->flags2 & PROPFLAG2_PICKUP_NO_LOS)) {
        StandTile *cursor = playerTile(p);
        // Without a starting tile the floor line cannot be traced, so the object is refused.
        if (!cursor) return TICKOP_NONE;
        stanResetHits();
        // The test moves cursor along the line. Comparing it with the object's tile afterwards
        // refuses a line that is clear but ends on another tile, such as a floor above or below.
        if (!stanTestLineUnobstructed(&cursor, at.x, at.z, prop->pos.x, prop->pos.z, 2, 30.0f, 30.0f, 0.0f, 1.0f) ||
            cursor != prop->stan)
            return TICKOP_NONE;
    }
    // 7.
    return propPickupByPlayer(prop, 1);
}

// --- Using objects ---------------------------------------------------------------------------

#define USE_REACH 200.0f
// An eighth of pi, 22.5 degrees to either side of the player's facing.
#define USE_ANGLE 0.3926991f
#define USE_AIRCRAFT_REACH 400.0f
// Two thirds of pi, 120 degrees to either side, so only a cone behind the player is left out.
#define USE_AIRCRAFT_ANGLE 2.0943952f
#define PI_F 3.1415927f

s32 objTestForInteract(PropRecord *prop) {
    player *p = g_CurrentPlayer;
    if (!prop || !prop->obj || !p || !p->prop) return 1;
    ObjectRecord *obj = prop->obj;
    // 8. Candidates.
    const bool candidate = obj->header.type == PROPDEF_ALARM || (obj->flags & PROPFLAG_USE_PICKUP) ||
                           (obj->runtime_bitflags & RUNTIMEBITFLAG_USE_CANDIDATE);
    // The object must be on screen and healthy as well as flagged, so something hidden or broken
    // cannot become the use target.
    if (!candidate || !(prop->flags & PROPFLAG_ONSCREEN) || !objIsHealthy(obj) ||
        (obj->flags & PROPFLAG_CANNOT_ACTIVATE))
        return 1;
    // 9. Reach and angle.
    const bool aircraft = obj->header.type == PROPDEF_AIRCRAFT && (obj->flags & PROPFLAG_AIRCRAFT_USABLE);
    // Aircraft without the usable flag keep the ordinary reach and angle.
    const f32 reach = aircraft ? USE_AIRCRAFT_REACH : USE_REACH;
    const f32 angle = aircraft ? USE_AIRCRAFT_ANGLE : USE_ANGLE;
    const coord3d &at = p->prop->pos;
    const f32 dx = prop->pos.x - at.x, dy = prop->pos.y - at.y, dz = prop->pos.z - at.z;
    // The same reach bounds the height difference, unlike the walk-over test, which has a separate
    // height.
    if (dx * dx + dz * dz > reach * reach || dy > reach || dy < -reach) return 1;
    // The bearing minus the yaw can leave the range of -pi to pi, so it is wrapped below. A
    // bearing of 3.0 and a yaw of -3.0 give 6.0, which wraps to about -0.28 and counts as nearly
    // straight ahead.
    f32 off = atan2f(dx, dz) - jarnviewGetPlayerYawRadians();
    while (off > PI_F) off -= 2.0f * PI_F;
    while (off < -PI_F) off += 2.0f * PI_F;
    if (fabsf(off) > angle) return 1;
    if (obj->flags2 & PROPFLAG2_INTERACTCHECKLOS) {
        StandTile *cursor = playerTile(p);
        // Only the walk itself has to succeed; the tile it ends on is not compared with the
        // object's tile as in the walk-over test.
        if (!cursor || !walkTilesBetweenPoints_NoCallback(&cursor, at.x, at.z, prop->pos.x, prop->pos.z)) return 1;
    }
    // 10.
    g_InteractProp = prop;
    return 1;
}

// Performs the use action: an alarm is switched to its other state, and an object marked for use
// pickup is handed to the player. An alarm never goes on to the pickup branch, even with that flag
// set.
s32 propobjInteract(PropRecord *prop) {
    if (!prop || !prop->obj) return TICKOP_NONE;
    ObjectRecord *obj = prop->obj;
    s32 op = TICKOP_NONE;
    if (obj->header.type == PROPDEF_ALARM) {
        pickupSound(ALARM_SWITCH_SFX);
        if (alarmIsActive())
            alarmDeactivate();
        else
            alarmActivate();
    } else if (obj->flags & PROPFLAG_USE_PICKUP) {
        op = propPickupByPlayer(prop, 1);
    }
    obj->runtime_bitflags |= RUNTIMEBITFLAG_ACTIVATED;
    // The links are activated whatever the outcome above, so a switch works even if its object
    // gave nothing or the inventory was full.
    propActivateSwitchLinks(prop);
    return op;
}
