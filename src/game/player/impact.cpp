// Impact sounds, the hands' noise and the key analyser.
#include "game/player/impact.h"

#include "game/menu/lang.h"
#include "game/model/image.h"
#include "game/model/texdl.h"
#include "game/player/gun.h"
#include "game/player/player.h"
#include "game/prop/propsnd.h"
#include "random.h"
#include "snd.h"

#define IMPACT_KNIFE_SFX 74
#define IMPACT_LASER_OBJECT_SFX 91
#define IMPACT_NON_PENETRATING_SFX 70
#define KEY_ANALYSER_SUCCESS_SFX 245
#define KEY_ANALYSER_TEXT_COPIED 39128
#define KEY_ANALYSER_TEXT_NO_KEY 39129

static const s16 bullet_flesh_sounds[] = {69, 69};
static const s16 punch_sounds[] = {47, 48, 49};
// Repeats weight the random pick: 27 to 30 stand three times each among the 20 entries, 35 to 42
// once each.
static const s16 ricochet_sounds_small[] = {27, 28, 29, 30, 27, 28, 29, 30, 27, 28,
                                            29, 30, 35, 36, 37, 38, 39, 40, 41, 42};
// Weighted the same way: 32 fills 6 of the 36 entries, while 19 to 22 have one each.
static const s16 ricochet_sounds_large[] = {19, 20, 21, 22, 23, 24, 25, 26, 23, 24, 25, 26,
                                            23, 24, 25, 26, 31, 32, 32, 33, 31, 32, 32, 33,
                                            31, 32, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42};
static const s16 laser_ricochet_sounds[] = {92, 93};

#define IMPACT_COUNT(a) ((u32)(sizeof(a) / sizeof((a)[0])))

s32 hittype = -1;

static ALSoundState **impactFreeSlot(void) {
    // The loop variable is a reference, so the address returned is that of the shared table's own
    // entry, as sndPlaySfx needs, and not that of a local copy.
    for (ALSoundState *&s : g_ImpactSfxStates) {
        if (!s) return &s;
    }
    return nullptr;
}

// Starts sound in slot at pos with the distance volume and pan.
static void impactPlay(ALSoundState **slot, s32 sound, const coord3d *pos) {
    ALSoundState *state = sndPlaySfx(g_sfxBankPtr, sound, slot);
    chrobjSndCreatePostEventDefault(state, pos);
}

// The struck texture's surface sound, in a slot still free.
static void impactSurface(s32 texture, const coord3d *pos) {
    // Texture -1, for an unknown surface, leaves here, as does an index past the image table.
    if (texture < 0 || texture >= IMAGE_ENTRY_ROWS) return;
    ALSoundState **slot = impactFreeSlot();
    if (!slot) return;
    u32 type = g_Textures[texture].hitSound;
    // The type comes from texture data, so it is checked before it indexes the sound table.
    if (type >= HIT_TYPE_COUNT) return;
    const image_sound *row = &g_HitTypeSounds[type];
    // An empty row must leave before the modulo below, which would divide by zero.
    if (row->sfx_len <= 0 || !row->sfx) return;
    impactPlay(slot, row->sfx[randomGetNext() % (u32)row->sfx_len], pos);
}

static bool impactSilentItem(s32 item) {
    switch (item) {
    case ITEM_TIMEDMINE: case ITEM_PROXIMITYMINE: case ITEM_REMOTEMINE: case ITEM_BOMBCASE: case ITEM_PLASTIQUE:
    case ITEM_BUG: case ITEM_MICROCAMERA: case ITEM_WATCHMAGNETATTRACT: case ITEM_WATCHLASER:
        return true;
    default:
        return false;
    }
}

void recall_joy2_hits_edit_detail_edit_flag(s32 item, PropRecord *prop, s32 texture) {
    // 1.
    if (impactSilentItem(item) || !prop) return;
    // Set only for an item that sounds on a real prop, while the room version records the texture
    // before its tests.
    hittype = texture;
    // 2.
    if (ALSoundState **slot = impactFreeSlot()) {
        s32 sound;
        // Living targets get a knife, punch or flesh sound and other props a laser or ricochet
        // sound. The surface sound after this block needs a slot of its own and is tried even when
        // no slot was free here.
        bool body = prop->type == PROP_TYPE_CHR || prop->type == PROP_TYPE_PLAYER || prop->type == PROP_TYPE_VIEWER;
        if (body) {
            if (item == ITEM_KNIFE) {
                sound = IMPACT_KNIFE_SFX;
            } else if (item == ITEM_FIST) {
                sound = punch_sounds[randomGetNext() % IMPACT_COUNT(punch_sounds)];
            } else {
                // The mask fits a table of exactly two entries, unlike the IMPACT_COUNT picks, so
                // a longer table needs a different pick.
                sound = bullet_flesh_sounds[randomGetNext() & 1];
            }
        } else if (item == ITEM_LASER) {
            sound = IMPACT_LASER_OBJECT_SFX;
        } else {
            sound = ricochet_sounds_small[randomGetNext() % IMPACT_COUNT(ricochet_sounds_small)];
        }
        ALSoundState *state = sndPlaySfx(g_sfxBankPtr, sound, slot);
        // The sound may fail to start, so volume and pan are set only on a returned state.
        if (state) {
            sndCreatePostEvent(state, SND_EVENT_VOLUME, objSndVolumeAtPos(&prop->pos));
            portSndApplyPan(state, &prop->pos);
        }
    }
    // 3.
    impactSurface(texture, &prop->pos);
}

// Plays a laser or large ricochet sound and then the surface sound, each in a free slot. With all
// slots busy the missing sounds are dropped.
void recall_joy2_hits_edit_flag(s32 item, const coord3d *pos, s32 texture) {
    // 1.
    hittype = texture;
    // The watch laser's hits make no sound at all.
    if (item == ITEM_WATCHLASER || !pos) return;
    // 2.
    if (ALSoundState **slot = impactFreeSlot()) {
        s32 sound = item == ITEM_LASER ? laser_ricochet_sounds[randomGetNext() & 1]
                                       : ricochet_sounds_large[randomGetNext() % IMPACT_COUNT(ricochet_sounds_large)];
        impactPlay(slot, sound, pos);
    }
    // 3.
    impactSurface(texture, pos);
}

void gunPlayNonPenetratingHitSound(const coord3d *pos) {
    ALSoundState **slot = impactFreeSlot();
    // A single sound without the surface sound; hittype keeps its earlier value.
    if (slot && pos) impactPlay(slot, IMPACT_NON_PENETRATING_SFX, pos);
}

f32 getCurrentPlayerNoise(s32 hand) {
    // A missing player or a hand other than the two gun hands counts as silent, which also keeps
    // the index inside hands.
    return g_CurrentPlayer && (hand == GUNRIGHT || hand == GUNLEFT) ? g_CurrentPlayer->hands[hand].noise : 0.0f;
}

void analyzeQVKey(void) {
    // The inventory walk and the flag below both use g_CurrentPlayer without a test, so a current
    // player must be set.
    if (jarninvHasQVKey()) {
        hudmsgBottomShow(langGet(KEY_ANALYSER_TEXT_COPIED));
        g_CurrentPlayer->copiedkeldaroth = 1;
        sndPlaySfx(g_sfxBankPtr, KEY_ANALYSER_SUCCESS_SFX, nullptr);
        currentPlayerEquipWeaponWrapper(GUNRIGHT, ITEM_KELDAROTHKEY);
        // The left hand is emptied so that the copied key is held alone.
        currentPlayerEquipWeaponWrapper(GUNLEFT, ITEM_UNARMED);
    } else {
        hudmsgBottomShow(langGet(KEY_ANALYSER_TEXT_NO_KEY));
        gunSwitchBothToPreviousWeapons();
    }
}
