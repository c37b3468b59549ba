// Stand-ins for the pickups that the weapon case uses (see pickup_standins.h).
#include "game/prop/pickup_standins.h"

#include "deb.h"
#include "game/player/ammo.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/player.h"
#include "snd.h"

// Credits ammo to the current player, adds any item that comes with that ammo type, and plays a
// sound or shows a HUD line for a collected item. The three functions share no state and do not
// call each other, so a caller that wants count, sound and text for a weapon calls each in turn.
// For ammo, the sound and text requests only leave a note through debStandinNote.
#define PICKUP_KNIFE_SFX 233
#define PICKUP_AMMO_SFX 234
#define PICKUP_MINE_SFX 235
#define PICKUP_LASER_SFX 242
#define PICKUP_GUN_SFX 232

void add_ammo_to_inventory(s32 type, s32 amount, s32 playsound, s32 showtext) {
    if (amount <= 0 || !ammoTypeValid(type)) return;
    s32 have = check_cur_player_ammo_amount_in_inventory(type);
    // At the maximum this returns before the table below, so neither count nor item is added.
    if (have >= get_max_ammo_for_type(type)) return;
    // The call takes the new total, not the increase: 30 carried and 10 more passes 40.
    give_cur_player_ammo(type, have + amount);
    if (showtext) debStandinNote("display_text_when_ammo_collected");
    if (playsound) debStandinNote("set_sound_effect_for_ammo_collection");
    static const struct {
        s32 type, item, also;
    } kBrings[] = {
        {AMMO_GRENADE, ITEM_GRENADE, -1},           {AMMO_REMOTEMINE, ITEM_REMOTEMINE, ITEM_TRIGGER},
        {AMMO_PROXMINE, ITEM_PROXIMITYMINE, -1},    {AMMO_TIMEDMINE, ITEM_TIMEDMINE, -1},
        {AMMO_KNIFE, ITEM_THROWKNIFE, -1},          {AMMO_BOMBCASE, ITEM_BOMBCASE, -1},
        {AMMO_BUG, ITEM_BUG, -1},                   {AMMO_MICRO_CAMERA, ITEM_MICROCAMERA, -1},
        {AMMO_QVKEY, ITEM_KELDAROTHKEY, -1},        {AMMO_PLASTIQUE, ITEM_PLASTIQUE, -1},
        {AMMO_TOKEN, ITEM_TOKEN, -1},
    };
    // Types absent from the table bring no item. Remote mines bring two, the mine and its trigger;
    // -1 means there is no second item.
    for (const auto &b : kBrings) {
        if (b.type != type) continue;
        jarninvAddInvItem(b.item);
        if (b.also >= 0) jarninvAddInvItem(b.also);
    }
}

void set_sound_effect_for_weapontype_collection(s32 item) {
    s32 sfx = PICKUP_GUN_SFX;
    switch (item) {
    case ITEM_KNIFE: case ITEM_THROWKNIFE: sfx = PICKUP_KNIFE_SFX; break;
    case ITEM_LASER: sfx = PICKUP_LASER_SFX; break;
    case ITEM_GRENADE: case ITEM_ROCKETROUND: case ITEM_GRENADEROUND: sfx = PICKUP_AMMO_SFX; break;
    case ITEM_TIMEDMINE: case ITEM_PROXIMITYMINE: case ITEM_REMOTEMINE: case ITEM_BOMBCASE: case ITEM_PLASTIQUE:
    case ITEM_BUG: case ITEM_MICROCAMERA: sfx = PICKUP_MINE_SFX; break;
    default: break;
    }
    sndPlaySfx(g_sfxBankPtr, sfx, nullptr);
}

void display_text_for_weapon_in_lower_left_corner(s32 item) {
    debStandinNote("display_text_for_weapon_in_lower_left_corner");
    hudmsgBottomShow(get_ptr_long_watch_text_for_item(item));
}
