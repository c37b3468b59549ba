// The hands' state machine and weapon switching.
#include "game/player/gunhand.h"

#include "game/level/lvl.h"
#include "game/menu/menu_frontend.h"
#include "game/model/anim.h"
#include "game/core/frametiming.h"
#include "game/player/ammo.h"
#include "game/player/gunmodel.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/jarndamage.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "game/prop/objinit.h"
#include "game/prop/proptick.h"
#include "game/player/impact.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_settings.h"
#include "random.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// What the camera's flash asks of the screen fades.
void currentPlayerSetFadeColour(s32 r, s32 g, s32 b, f32 frac);
void currentPlayerAdjustFade(f32 maxfadetime, s32 r, s32 g, s32 b, f32 frac);

#define GUN_PI 3.1415927f
#define GUN_TWO_PI 6.2831855f
// 40 degrees: how far a gun is lowered.
#define GUN_LOWER_ANGLE 0.6981317f
// Scales the sink in gunLowerPose. At the full 40 degrees the gun drops (1 - cos 40) * 60, about
// 14 units; the rocket launcher's -80 makes that about 18.7.
#define GUN_LOWER_DROP (-60.0f)
#define GUN_LOWER_DROP_ROCKET (-80.0f)
// The trigger windows of a weapon in each hand.
#define GUN_DUAL_WINDOW_SHORT 20
#define GUN_DUAL_WINDOW 30
// The highest item the hands hold as a weapon.
#define GUN_LAST_WEAPON 32
// A request is kept in weapon_current_animation as the state to enter, so these values must be
// state numbers: gunStepIdle passes them straight to gunEnter. 0 means nothing is pending.
#define GUN_REQUEST_SWITCH GUN_ANIM_STATE_SWITCH_LOWER
#define GUN_REQUEST_WATCH GUN_ANIM_STATE_WATCH_LOWER

#define GUN_LOOK {{0.0f, 0.0f, -1.0f}}
#define GUN_UP {{0.0f, 1.0f, 0.0f}}
// Constant data: both templates exist before any start-up code runs.
#define GUN_HAND_TEMPLATE                                                                              \
    {                                                                                                  \
        .weaponnum_watchmenu = -1, .held_item_visible = 1,                                             \
        .pose_mtx = {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},    \
                      {0.0f, 0.0f, 0.0f, 1.0f}}},                                                      \
        .sway_look_z = -1.0f, .sway_up_y = 1.0f, .spring_look_z = -20.0f, .spring_up_y = 20.0f,         \
        .blendlook = {GUN_LOOK, GUN_LOOK, GUN_LOOK, GUN_LOOK}, .blendup = {GUN_UP, GUN_UP, GUN_UP, GUN_UP}, \
        .blendscale = 1.0f, .blendscale1 = 1.0f, .aim_point_z = 1000.0f, .weapon_beam = {.unk00 = -1},  \
    }

const hand g_DefaultHandStateTemplate = GUN_HAND_TEMPLATE;
const hand hand_data_dummy = GUN_HAND_TEMPLATE;

// Indexed by player number, then hand. It is written only while portSmoothOn() answers yes.
PortHandPose s_portHandPose[4][2];
// When set, takes the place of joyRumbleVekStart in gunRumble, for both the first and the second
// pad.
void (*g_GunRumbleHook)(s32 pad, f32 seconds);

// --- Switches read once -------------------------------------------------------------------

static s32 sSndRate = -1;     // QV_GUNSNDRATE
// In these three switches -1 means not read yet. The environment is looked at on first use and the
// answer kept until gunHandTestReset.
static s32 sSndOverlap = -1;  // QV_GUNSND_OVERLAP
static s32 sSndDbg = -1;      // QV_SNDDBG

void gunHandTestReset(void) {
    sSndRate = sSndOverlap = sSndDbg = -1;
    memset(s_portHandPose, 0, sizeof s_portHandPose);
    g_GunRumbleHook = nullptr;
}

// Unset, empty or negative values give 30. The one caller only asks whether the value is 60, so
// any other number, and text that atoi turns into 0, acts like 30.
static s32 gunSndRateSetting(void) {
    if (sSndRate < 0) {
        const char *v = getenv("QV_GUNSNDRATE");
        sSndRate = v && *v ? atoi(v) : 30;
        if (sSndRate < 0) sSndRate = 30;
    }
    return sSndRate;
}

static bool gunSndOverlap(void) {
    if (sSndOverlap < 0) {
        const char *v = getenv("QV_GUNSND_OVERLAP");
        sSndOverlap = v && v[0] == '1';
    }
    return sSndOverlap != 0;
}

// The variable's presence is enough: even an empty value turns the log on.
static bool gunSndDbg(void) {
    if (sSndDbg < 0) sSndDbg = getenv("QV_SNDDBG") != nullptr;
    return sSndDbg != 0;
}

// --- Small queries ------------------------------------------------------------------------

static bool gunHandOk(s32 hand) { return g_CurrentPlayer && (hand == GUNRIGHT || hand == GUNLEFT); }
static bool gunSolo(void) { return getPlayerCount() <= 1; }
static bool gunMatch(void) { return getPlayerCount() > 1; }
static bool gunControlsLocked(void) { return lvlGetControlsLockedFlag() != 0; }
// The firing status a released action gets: none while the controls are
// locked or the match menu is open.
static s8 gunFiringStatusSet(void) { return !gunControlsLocked() && !g_CurrentPlayer->mpmenuon ? 1 : 0; }
// Sounds of a match play only while it runs and its menu is closed.
static bool gunMatchSoundsAllowed(void) { return gunSolo() || (!portMpGamePaused() && !g_CurrentPlayer->mpmenuon); }
static bool gunUsesAmmo(s32 item) { return get_ptr_item_statistics(item)->AmmoType != AMMO_NONE; }
static bool gunSoundPlaying(ALSoundState *s) { return s && sndGetPlayingState(s); }
static s32 gunSwitchHoldTicks(void) { return gunSolo() ? 17 : 13; }

// Entering a state restarts both counters, which the steps read as the state's age. Some
// transitions below write weapon_action_state directly instead, so that the count runs on through
// a lowering, a slash or a knife draw. Choosing the wrong way shifts every tick limit of the next
// state.
static void gunEnter(hand *hd, s32 state) {
    hd->weapon_action_state = state;
    hd->state_frames = 0;
    hd->state_ticks = 0;
}

static void gunEndState(hand *hd) { gunEnter(hd, GUN_ANIM_STATE_IDLE); }

// pose_valid is cleared at the start of each hand tick that has time in it, so a step that wants
// the gun posed must call this on every such tick. A state that sets nothing leaves the old matrix
// in place but marked as not valid.
static void gunSetPose(hand *hd, const Mtxf *m) {
    hd->pose_mtx = *m;
    hd->pose_valid = 1;
}

// The lowering pose at angle a: a rotation about x and a drop that grows
// with the angle.
static void gunLowerPose(hand *hd, f32 a, f32 drop) {
    Mtxf m;
    matrix_4x4_set_rotation_around_x(a, &m);
    m.m[3][0] = 0.0f;
    m.m[3][1] = (1.0f - cosf(a)) * drop;
    m.m[3][2] = 15.0f * sinf(a);
    gunSetPose(hd, &m);
}

// Needs a model header, flag 0x800 set and flag 0x2000 clear. The raising steps use this to skip
// the movement: for other items they go to idle at once.
static bool gunRaisedWithPose(s32 item) {
    return get_ptr_weapon_model_header_line(item) && jarnwalkItemCheckBitflags(item, 0x800) &&
           !jarnwalkItemCheckBitflags(item, 0x2000);
}

static void gunSamplePose(hand *hd, s32 h, const Weapon1PTransformKeyframe *keys, f32 t, s32 *running) {
    Mtxf m;
    *running = gunSample1PTransform(keys, t, &m, h);
    // The pose is set even when the table reports that it has finished, so the last sample still
    // shows on the tick where the caller changes state.
    gunSetPose(hd, &m);
}

static void gunRumble(void) {
    s32 pn = get_cur_playernum();
    void (*start)(s32, f32) = g_GunRumbleHook ? g_GunRumbleHook : joyRumbleVekStart;
    start(pn, 0.1f);
    // Control types above 3 may use a second pad. A negative index means there is none to shake.
    if (cur_player_get_control_type() > 3) {
        s32 second = portSecondRumbleIndex(pn);
        if (second >= 0) start(second, 0.1f);
    }
}

// --- Sounds -------------------------------------------------------------------------------

static void gunPlay(s32 sound, ALSoundState **cell) { sndPlaySfx(g_sfxBankPtr, sound, cell); }

// Returns 0 for items that are drawn silently. The default case also relies on the order of the
// item numbers: everything from ITEM_TRIGGER to ITEM_PLASTIQUE not listed above is silent.
static s32 gunDrawSound(s32 item) {
    switch (item) {
    case ITEM_UNARMED:
    case ITEM_FIST:
    case ITEM_WATCHLASER:
    case ITEM_GRENADE:
    case ITEM_CAMERA:
    case ITEM_BUG:
    case ITEM_MICROCAMERA:
    case ITEM_WATCHMAGNETATTRACT:
    case ITEM_KELDAROTHKEY:
    case ITEM_TOKEN:
        return 0;
    case ITEM_KNIFE:
    case ITEM_THROWKNIFE:
        return GUN_SFX_DRAW_KNIFE;
    case ITEM_TIMEDMINE:
    case ITEM_PROXIMITYMINE:
    case ITEM_REMOTEMINE:
        return GUN_SFX_DRAW_MINE;
    case ITEM_LASER:
        return GUN_SFX_DRAW_LASER;
    default:
        return item >= ITEM_TRIGGER && item <= ITEM_PLASTIQUE ? 0 : GUN_SFX_DRAW;
    }
}

static bool gunHasReloadSound(s32 item) {
    if (item >= ITEM_UNARMED && item <= ITEM_THROWKNIFE) return false;
    if (item >= ITEM_GRENADE && item <= ITEM_PLASTIQUE) return false;
    switch (item) {
    case ITEM_LASER:
    case ITEM_WATCHLASER:
    case ITEM_CAMERA:
    case ITEM_BUG:
    case ITEM_MICROCAMERA:
    case ITEM_WATCHMAGNETATTRACT:
    case ITEM_KELDAROTHKEY:
    case ITEM_TOKEN:
        return false;
    default:
        return true;
    }
}

// The draw and reload sounds wait for a shown model, a first-person view and
// a mortal player.
static bool gunHandSoundsAllowed(s32 h) {
    return g_CurrentPlayer->cameramode != 1 && Gun_hand_without_item(h) && !g_PlayerInvincible;
}

static void gunStartFireSound(s32 h, hand *hd, s32 item, s32 rate) {
    // Without overlap a new shot cuts off what both of the hand's slots still play, and this
    // happens even when the item has no sound of its own. With overlap a sound may ring on, and
    // the new one takes whichever slot is free.
    if (!gunSndOverlap()) {
        if (gunSoundPlaying(hd->audioHandle)) sndDeactivate(hd->audioHandle);
        if (gunSoundPlaying(hd->audioHandle2)) sndDeactivate(hd->audioHandle2);
    }
    const char *slot = "DROPPED";
    s32 sound = jarnwalkItemGetSound(item);
    if (sound != 0) {
        if (!gunSoundPlaying(hd->audioHandle)) {
            gunPlay(sound, &hd->audioHandle);
            slot = "slot0";
        } else if (!gunSoundPlaying(hd->audioHandle2)) {
            gunPlay(sound, &hd->audioHandle2);
            slot = "slot1";
        }
        // Set even when both slots were busy and the sound was dropped. The other hand compares
        // this time with the current one, so it keeps quiet on this tick either way.
        hd->last_fire_sound_time = g_GlobalTimer;
    }
    if (gunSndDbg()) {
        printf("qv: firesnd ser=%d gt=%d hand=%d item=%d rate=%d h0=%p/%d h1=%p/%d -> %s\n", g_PortTickSerial,
               g_GlobalTimer, h, item, rate, (void *)hd->audioHandle, gunSoundPlaying(hd->audioHandle) ? 1 : 0,
               (void *)hd->audioHandle2, gunSoundPlaying(hd->audioHandle2) ? 1 : 0, slot);
        fflush(stdout);
    }
}

// Items with a trigger rate repeat their sound on a timer for as long as the fire state lasts,
// whether or not this tick released a shot. Items with rate 0 sound once for each released shot. A
// hand on a timer also skips the tick on which the other hand started a sound, so two guns do not
// sound together.
static void gunFireSound(s32 h, hand *hd, s32 item) {
    if (!gunMatchSoundsAllowed()) return;
    s32 rate = jarnwalkItemGetSoundTriggerRate(item);
    if (rate != 0) {
        const hand *other = &g_CurrentPlayer->hands[h ^ 1];
        if (g_GlobalTimer > hd->next_fire_sound_time && other->last_fire_sound_time != g_GlobalTimer) {
            // Outside the 60 setting an even rate is made odd. With rate 4 at time 100 the limit
            // becomes 105 and, because the test above is strictly greater, the next sound can
            // start at 106; with the setting at 60 it can start at 105.
            hd->next_fire_sound_time = g_GlobalTimer + (gunSndRateSetting() == 60 ? rate : (rate | 1));
            gunStartFireSound(h, hd, item, rate);
        }
    } else if (hd->weapon_firing_status) {
        gunStartFireSound(h, hd, item, rate);
    }
    if (item == ITEM_WATCHLASER) gunPlay((randomGetNext() & 1) ? 93 : 92, nullptr);
}

// --- Trigger routing ----------------------------------------------------------------------

static bool gunMagHasRounds(const hand *hd) { return hd->weapon_ammo_in_magazine > 0; }
static bool gunCanFire(const hand *hd) { return !gunUsesAmmo(hd->weaponnum) || gunMagHasRounds(hd); }
// weapon_hold_time still holds the previous tick's trigger here, since routing runs before the
// hand ticks. Counting a held hand as able to fire keeps the trigger on a gun that has just run
// dry until the player lets go.
static bool gunCanFireOrHeld(const hand *hd) { return gunCanFire(hd) || hd->weapon_hold_time; }

// Decides which hands get this tick's trigger. With one weapon the armed hand gets it. With two, a
// short press goes to one hand, and a press held past the window goes to both. The chosen hand is
// stored in current_trigger_hand, so the next press knows where to alternate from.
static void gunRouteTrigger(player *p, s32 trig[2]) {
    hand *hs = p->hands;
    s32 cur = p->current_trigger_hand & 1;
    if (hs[0].weaponnum == ITEM_UNARMED || hs[1].weaponnum == ITEM_UNARMED) {
        // Moves to the armed hand only when the current one is empty. With both hands empty the
        // trigger stays where it is and gunStepIdle ignores it.
        if (hs[cur].weaponnum == ITEM_UNARMED && hs[cur ^ 1].weaponnum != ITEM_UNARMED) cur ^= 1;
        trig[cur] = 1;
    } else {
        bool f0 = jarnwalkItemCheckBitflags(hs[0].weaponnum, 0x80);
        bool f1 = jarnwalkItemCheckBitflags(hs[1].weaponnum, 0x80);
        // z_trigger_timer has already been advanced for this tick. With two 0x80 weapons one hand
        // fires alone up to tick 20 and both from tick 21; for other pairs the limit is 30.
        s32 window = f0 && f1 ? GUN_DUAL_WINDOW_SHORT : GUN_DUAL_WINDOW;
        if (p->z_trigger_timer <= window) {
            // Two weapons that agree on flag 0x80 take turns. The hand changes only on the first
            // tick of a press, since prev_trigger_down is set on the later ones, so a held trigger
            // stays with its hand.
            if (f0 == f1) {
                if (!p->prev_trigger_down) {
                    // A fresh press goes to the other hand unless that one is
                    // empty while this one can still fire.
                    const hand *o = &hs[cur ^ 1];
                    bool otherEmpty = gunUsesAmmo(o->weaponnum) && !gunMagHasRounds(o);
                    if (!(otherEmpty && gunCanFire(&hs[cur]))) cur ^= 1;
                }
                trig[cur] = 1;
            } else {
                // With only one 0x80 weapon that hand is preferred on every press, and the other
                // serves when it cannot fire. If neither can, the hands alternate so that both get
                // a chance to dry fire or reload.
                s32 h80 = f0 ? 0 : 1;
                if (gunCanFireOrHeld(&hs[h80])) {
                    cur = h80;
                } else if (gunCanFireOrHeld(&hs[h80 ^ 1])) {
                    cur = h80 ^ 1;
                } else {
                    cur ^= 1;
                }
                trig[cur] = 1;
            }
        } else {
            trig[cur] = 1;
            // The other hand joins in without becoming the current one, so after the release the
            // next press still alternates from the hand that began this one.
            if (gunCanFireOrHeld(&hs[cur ^ 1])) trig[cur ^ 1] = 1;
        }
    }
    p->current_trigger_hand = cur;
}

// A negative magnetattracttime means the magnet is off. The time runs on while the controls are
// locked, but the loop is not started then. The loop sits in the right hand's first fire-sound
// slot, so it is started again whenever that slot has fallen silent.
static void gunMagnetSound(player *p) {
    if (p->magnetattracttime < 0) return;
    p->magnetattracttime += g_ClockTimer;
    ALSoundState **slot = &p->hands[GUNRIGHT].audioHandle;
    if (p->magnetattracttime >= GUN_MAGNET_TICKS) {
        p->magnetattracttime = -1;
        if (gunSoundPlaying(*slot)) sndDeactivate(*slot);
    } else if (!gunSoundPlaying(*slot) && !gunControlsLocked()) {
        gunPlay(GUN_SFX_MAGNET_LOOP, slot);
    }
}

static void gunShading(player *p) {
    if (!p->prop) return;
    // After a reset the floor's colour is taken directly. Otherwise it is read into a separate
    // target and handed to update_color_shading together with the stored colour, which keeps the
    // stored one from being overwritten here.
    if (p->resetshadecol) {
        set_color_shading_from_tile(p->prop, p->tileColor);
        p->resetshadecol = 0;
    } else {
        u8 target[4];
        set_color_shading_from_tile(p->prop, target);
        update_color_shading(p->tileColor, target);
    }
}

// One gameplay tick for the current player's hands. The trigger history has to be updated before
// routing, and the hand ticks have to come before gunTickNoise, which reads the
// weapon_firing_status they set. Calling the parts in another order would lose or delay a shot's
// noise.
void gunTickGameplay(s32 triggerOn) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    s32 trig[2] = {0, 0};
    p->prev_trigger_down = p->trigger_down;
    p->trigger_down = triggerOn;
    if (triggerOn) {
        p->z_trigger_timer += g_ClockTimer;
        gunRouteTrigger(p, trig);
    } else {
        // Set on the tick the trigger comes up and cleared by refills. gunStepIdle needs it before
        // it changes away from an empty weapon.
        if (p->prev_trigger_down) p->trigger_released = 1;
        p->z_trigger_timer = 0;
    }
    // The right hand goes first. Its idle step can put both hands into a new state when all ammo
    // is gone, and the left hand's tick then already works on that state.
    gunTickHandState(GUNRIGHT, trig[0]);
    gunTickHandState(GUNLEFT, trig[1]);
    used_to_load_1st_person_model_on_demand(GUNRIGHT);
    used_to_load_1st_person_model_on_demand(GUNLEFT);
    gunTickNoise();
    gunShading(p);
    jarninvIncrementHeldTime(p->hands[0].weaponnum, p->hands[1].weaponnum);
    gunMagnetSound(p);
}

// --- The hand step ------------------------------------------------------------------------

// What one step knows of the hand.
typedef struct GunStep {
    s32 h;
    hand *hd;
    s32 item;  // shown item
    const WeaponStats *st;
    s32 trig;
    bool fromRequest;  // the state was taken from a request in this step
} GunStep;

// Does nothing more when the controls are locked or the match menu is open: no round is spent, no
// rumble starts and the volley does not grow. Otherwise the firing status stays up for the rest of
// this tick only, since the next hand tick clears it.
static void gunReleaseShot(GunStep *s, bool rumble) {
    hand *hd = s->hd;
    hd->weapon_firing_status = gunFiringStatusSet();
    if (!hd->weapon_firing_status) return;
    if (rumble) gunRumble();
    if (gunUsesAmmo(s->item) && hd->weapon_ammo_in_magazine > 0) hd->weapon_ammo_in_magazine--;
    hd->volley++;
}

static void gunSetFlash(hand *hd) {
    if (gunSolo() || (!portMpGamePaused() && !g_CurrentPlayer->mpmenuon)) hd->flash_on = 1;
}

// Requests wait in weapon_current_animation until the hand is idle, and are then taken here. If
// neither trigger nor request starts anything, an empty magazine leads to a reload, and with no
// ammo left to a change of weapon.
static void gunStepIdle(GunStep *s) {
    player *p = g_CurrentPlayer;
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_IDLE) return;
    // The trigger comes before a pending request, and the request is cleared either way, so a
    // weapon change asked for on the same tick as a press is lost. Flag 0x10 lets an item start
    // with an empty magazine.
    if (s->trig && s->item != ITEM_UNARMED &&
        (jarnwalkItemCheckBitflags(s->item, 0x10) || hd->weapon_ammo_in_magazine > 0)) {
        gunEnter(hd, GUN_ANIM_STATE_TRIGGER_PRESS);
        hd->released_since_press = 0;
    } else if (hd->weapon_current_animation) {
        gunEnter(hd, hd->weapon_current_animation);
        s->fromRequest = true;
    }
    hd->weapon_current_animation = 0;
    if (hd->weapon_action_state != GUN_ANIM_STATE_IDLE) return;
    if (!gunUsesAmmo(s->item) || hd->weapon_ammo_in_magazine > 0) return;
    if (gunControlsLocked() || p->mpmenuon) return;
    if (get_ammo_in_hands_weapon(s->h) > 0) {
        gunEnter(hd, GUN_ANIM_STATE_RELOAD_START);
        return;
    }
    // A refill clears trigger_released, so a trigger that is simply held down does not run through
    // one empty weapon after another.
    if (!p->trigger_released) return;
    const hand *o = &p->hands[s->h ^ 1];
    // The other hand counts as spent when it is empty-handed, or when its weapon uses ammo and has
    // neither loaded nor carried rounds. A weapon that uses no ammo blocks the automatic change.
    bool otherSpent = o->weaponnum == ITEM_UNARMED ||
                      (gunUsesAmmo(o->weaponnum) && o->weapon_ammo_in_magazine == 0 &&
                       get_ammo_in_hands_weapon(s->h ^ 1) <= 0);
    if (o->weapon_action_state != GUN_ANIM_STATE_IDLE || o->weapon_current_animation || !otherSpent) return;
    autoadvance_on_deplete_all_ammo();
    // Requests made by the advance are entered at once for both hands, so that the two guns go
    // down together and do not wait for each hand's next idle step.
    for (hand &each : p->hands) {
        gunEnter(&each, each.weapon_current_animation);
        each.weapon_current_animation = 0;
    }
}

static bool gunIsUseItem(s32 item) {
    switch (item) {
    case ITEM_BUNGEE:
    case ITEM_DOORDECODER:
    case ITEM_BOMBDEFUSER:
    case ITEM_LOCKEXPLODER:
    case ITEM_DOOREXPLODER:
    case ITEM_WEAPONCASE:
    case ITEM_SAFECRACKERCASE:
    case ITEM_KEYANALYSERCASE:
    case ITEM_DATTAPE:
    case ITEM_KEYCARD:
    case ITEM_KEYYALE:
    case ITEM_KEYBOLT:
        return true;
    default:
        return item >= ITEM_BUGDETECTOR && item <= ITEM_WATCHMAGNETREPEL;
    }
}

// Turns a press into the item's own action. Most items leave on the same tick, and because the
// later steps run afterwards, a pistol goes from idle through here to its first shot within one
// tick. The volley count restarts with each press.
static void gunStepTriggerPress(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_TRIGGER_PRESS) return;
    hd->volley = 0;
    s32 item = s->item;
    s32 running;
    switch (item) {
    case ITEM_FIST:
        gunEnter(hd, (randomGetNext() & 1) ? GUN_ANIM_STATE_PUNCH2_STRIKE : GUN_ANIM_STATE_PUNCH1_STRIKE);
        return;
    case ITEM_KNIFE:
        gunEnter(hd, (randomGetNext() & 1) ? GUN_ANIM_STATE_KNIFE_SLASH2_BEGIN : GUN_ANIM_STATE_KNIFE_SLASH1_BEGIN);
        return;
    case ITEM_THROWKNIFE:
        gunEnter(hd, GUN_ANIM_STATE_THROWKNIFE_DRAW);
        return;
    case ITEM_RUGER:
    case ITEM_GRENADELAUNCH:
        // These two fire from tick 6 of the press, not at once.
        if (hd->state_ticks > 5) gunEnter(hd, GUN_ANIM_STATE_FIRE);
        return;
    case ITEM_GRENADE:
        // Records how long the grenade has been held, up to and including the tick that starts the
        // throw. The throw starts on release, or by itself once 240 ticks have passed.
        g_CurrentPlayer->last_z_trigger_timer = hd->state_ticks;
        if (hd->released_since_press || hd->state_ticks > 239) gunEnter(hd, GUN_ANIM_STATE_GRENADE_THROW);
        return;
    case ITEM_TIMEDMINE:
    case ITEM_PROXIMITYMINE:
    case ITEM_REMOTEMINE:
    case ITEM_BOMBCASE:
    case ITEM_PLASTIQUE:
    case ITEM_BUG:
    case ITEM_MICROCAMERA:
    case ITEM_KELDAROTHKEY:
        gunEnter(hd, GUN_ANIM_STATE_MINE_PLACE);
        return;
    case ITEM_TRIGGER:
    case ITEM_TANKSHELLS:
    case ITEM_FLAREPISTOL:
    case ITEM_PITONGUN:
    case ITEM_WATCHMAGNETATTRACT:
    case ITEM_ROCKETLAUNCH:
        gunEnter(hd, GUN_ANIM_STATE_FIRE);
        return;
    case ITEM_TASER:
        gunSamplePose(hd, s->h, taserFireKeyFrames, (f32)hd->state_ticks, &running);
        if (!running) gunEnter(hd, GUN_ANIM_STATE_FIRE);
        return;
    case ITEM_CAMERA:
        // The first tick turns the screen black, and the next one starts fading it back over 8 and
        // takes the picture. Both need the state to last into a second tick.
        if (hd->state_frames == 0) {
            currentPlayerSetFadeColour(0, 0, 0, 1.0f);
        } else if (hd->state_ticks > 0) {
            currentPlayerAdjustFade(8.0f, 0, 0, 0, 0.0f);
            gunEnter(hd, GUN_ANIM_STATE_FIRE);
        }
        return;
    default:
        break;
    }
    // The tests here and in the two helpers below compare item numbers, so they depend on the
    // order of the item list. An item that matches nothing goes back to idle.
    if ((item >= ITEM_WPPK && item <= ITEM_SNIPERRIFLE) || (item >= ITEM_ZALVENGUN && item <= ITEM_WATCHLASER)) {
        gunEnter(hd, GUN_ANIM_STATE_FIRE);
    } else if (gunIsUseItem(item)) {
        gunEnter(hd, GUN_ANIM_STATE_USE_ITEM);
    } else {
        gunEndState(hd);
    }
}

static bool gunIsAutomatic(s32 item) { return item >= ITEM_SKORPION && item <= ITEM_FNP90; }
static bool gunIsSingleShot(s32 item) {
    return item == ITEM_WPPK || item == ITEM_WPPKSIL || item == ITEM_TT33 ||
           (item >= ITEM_SHOTGUN && item <= ITEM_ROCKETLAUNCH) || item == ITEM_TRIGGER || item == ITEM_TANKSHELLS ||
           item == ITEM_FLAREPISTOL || item == ITEM_PITONGUN;
}

static void gunStepFire(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_FIRE) return;
    s32 item = s->item;
    // An empty magazine on the first frame is a dry fire. On a later frame the gun ran out while
    // firing, so it goes to recoil and makes no click.
    if (gunUsesAmmo(item) && hd->weapon_ammo_in_magazine == 0) {
        if (hd->state_frames > 0) {
            gunEnter(hd, GUN_ANIM_STATE_RECOIL1);
        } else {
            gunEnter(hd, GUN_ANIM_STATE_DRY_FIRE);
            if (gunSolo() || !portMpGamePaused()) gunPlay(GUN_SFX_DRY_FIRE, nullptr);
        }
        return;
    }
    if (gunIsAutomatic(item)) {
        s32 rate = jarnwalkItemGetAutomaticFiringRate(item);
        // Counts hand steps, not clock ticks: with rate 3 shots come on frames 0, 3 and 6. The
        // first frame is 0, so the first shot leaves without delay. A rate of 0 or less releases
        // nothing.
        if (rate > 0 && hd->state_frames % rate == 0) {
            gunReleaseShot(s, true);
            gunSetFlash(hd);
        }
        if (!s->trig && hd->state_frames > 0) {
            // Flag 0x4 rounds a burst up to three shots when the player is not aiming. Letting go
            // after shot 1 still fires 2 and 3; letting go after shot 4 fires on to 6. An empty
            // magazine ends the burst early through the check at the top.
            bool burst = jarnwalkItemCheckBitflags(item, 0x4) && !currentPlayerGetIsAiming() && hd->volley % 3 != 0;
            if (!burst) gunEnter(hd, GUN_ANIM_STATE_RECOIL1);
        }
    } else if (gunIsSingleShot(item)) {
        // The shot leaves on frame 0 and the next frame goes to recoil, where the hand waits for a
        // release or for its repeat time.
        if (hd->state_frames == 0) {
            gunReleaseShot(s, true);
            gunSetFlash(hd);
            gunStartBoltRecoil(s->h);
        } else {
            gunEnter(hd, GUN_ANIM_STATE_RECOIL1);
        }
    } else if (item == ITEM_CAMERA || item == ITEM_WATCHMAGNETATTRACT) {
        if (hd->state_frames == 0) {
            gunReleaseShot(s, item != ITEM_CAMERA);
        } else {
            gunEnter(hd, GUN_ANIM_STATE_RECOIL1);
        }
    } else if (item == ITEM_TASER) {
        s32 running;
        gunSamplePose(hd, s->h, taserRaiseKeyframes, 0.0f, &running);
        if (hd->state_frames == 0) {
            gunReleaseShot(s, true);
        } else if (!s->trig) {
            gunEnter(hd, GUN_ANIM_STATE_RECOIL1);
        }
    }
    // A step that has just moved to recoil or a dry fire makes no firing sound.
    if (hd->weapon_action_state == GUN_ANIM_STATE_FIRE) gunFireSound(s->h, hd, item);
}

// The recoil pose at fraction f between the start and the target.
static void gunRecoilPose(hand *hd, f32 f) {
    hd->recoil_x = hd->recoil_start_x + (hd->recoil_target_x - hd->recoil_start_x) * f;
    hd->recoil_y = hd->recoil_start_y + (hd->recoil_target_y - hd->recoil_start_y) * f;
    hd->recoil_z = hd->recoil_start_z + (hd->recoil_target_z - hd->recoil_start_z) * f;
    // The angle needs its own tween. The target is a little under a full turn and the rest angle
    // is 0, so a plain linear blend would swing the gun nearly all the way round.
    hd->recoil_angle = modelTweenAngle(hd->recoil_start_angle, hd->recoil_target_angle, f);
    Mtxf m;
    matrix_4x4_set_rotation_around_x(hd->recoil_angle, &m);
    m.m[3][0] = hd->recoil_x;
    m.m[3][1] = hd->recoil_y;
    m.m[3][2] = hd->recoil_z;
    gunSetPose(hd, &m);
}

// A new movement starts from the last recoil pose, so a shot fired before the gun has settled does
// not make it jump.
static void gunRecoilStartHere(hand *hd) {
    hd->recoil_start_x = hd->recoil_x;
    hd->recoil_start_y = hd->recoil_y;
    hd->recoil_start_z = hd->recoil_z;
    hd->recoil_start_angle = hd->recoil_angle;
}

// The recoil's rise over b3 ticks and fall over b2. A weapon with no rise
// or no fall (the laser, the skorpion, the sniper rifle) would divide by 0
// and turn the pose into NaN while the trigger holds it in recoil: with no
// rise it starts falling at once, with no fall the fall is over.
f32 gunRecoilFraction(s32 ticks, s32 b2, s32 b3) {
    // With a rise of 4 and a fall of 8 ticks, tick 2 gives sin 45 degrees, about 0.71, tick 4
    // gives 1, tick 8 gives 0.5 and tick 12 gives 0.
    if (b3 > 0 && ticks < b3) return sinf((f32)ticks * (GUN_PI / 2) / (f32)b3);
    if (b2 <= 0) return 0.0f;
    return cosf((f32)(ticks - b3) * GUN_PI / (f32)b2) * 0.5f + 0.5f;
}

// Moves the gun back after a shot and decides when the next one may start. What ends it depends on
// whether the trigger has been let go since the press, and for a held trigger on SingleFiringRate.
static void gunStepRecoil1(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_RECOIL1) return;
    s32 running;
    if (s->item == ITEM_TASER) {
        gunSamplePose(hd, s->h, taserRaiseKeyframes, (f32)hd->state_ticks, &running);
        if (!running) gunEndState(hd);
        return;
    }
    const s8 *b = s->st->RecoilBytes;
    // b3 is the rise and b2 the fall, in ticks. b1 is the earliest tick at which a new press may
    // cut the recoil short, and b0 the length of the shortened return.
    s32 b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
    s32 total = b2 + b3;
    bool posed = true;
    if (hd->released_since_press) {
        if (hd->state_ticks >= total) {
            gunEndState(hd);
            return;
        }
        // A new press cuts in only if it saves time. With b0 = 2, b1 = 4 and a total of 10, a
        // press at tick 5 ends after 2 more ticks, at 7 instead of 10; at tick 8 the sum is no
        // longer below 10, so the recoil plays out. A negative b0 turns this off.
        if (s->trig && hd->state_ticks >= b1 && b0 >= 0 && b0 + hd->state_ticks < total) {
            gunEnter(hd, GUN_ANIM_STATE_RECOIL2);
            hd->recoil2_ticks = b0;
            return;
        }
    } else if (s->st->SingleFiringRate >= 0) {
        // A held trigger repeats after this many ticks: idle sees it still down and starts a new
        // press. With a rate of 6 and a total of 10 that is 16 ticks. The two lasers are held to
        // at least 4. A negative rate never repeats, and the hand stays here until the release.
        s32 limit = s->st->SingleFiringRate + total;
        if ((s->item == ITEM_LASER || s->item == ITEM_WATCHLASER) && limit < 4) limit = 4;
        if (hd->state_ticks >= limit) {
            gunEndState(hd);
            return;
        }
    } else if (hd->state_ticks > total) {
        posed = false;  // waits for the release
    }
    if (!posed) return;
    if (hd->state_frames == 0) gunRecoilStartHere(hd);
    // RecoilUp is in degrees and tips the gun by a negative rotation: 10 becomes 350 degrees, in
    // radians.
    hd->recoil_target_angle = GUN_TWO_PI - s->st->RecoilUp * GUN_TWO_PI / 360.0f;
    // Pushes the gun along the line from the aim point to its rest position, by RecoilBack
    // thousandths of that distance. With 1000 units between them along z and RecoilBack 5, the gun
    // moves 5 units. Height is left alone.
    hd->recoil_target_x = (gunSetHorizontalOffset(s->h) - hd->aim_point_x) * s->st->RecoilBack / 1000.0f;
    hd->recoil_target_y = 0.0f;
    hd->recoil_target_z = (s->st->PosZ - hd->aim_point_z) * s->st->RecoilBack / 1000.0f;
    gunRecoilPose(hd, gunRecoilFraction(hd->state_ticks, b2, b3));
}

static void gunStepRecoil2(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_RECOIL2) return;
    if (hd->state_frames == 0) {
        gunRecoilStartHere(hd);
        hd->recoil_target_x = hd->recoil_target_y = hd->recoil_target_z = hd->recoil_target_angle = 0.0f;
    }
    s32 n = hd->recoil2_ticks;
    // A length of 0 goes straight to idle, which also keeps the division by n from being reached.
    if (hd->state_ticks < n) {
        gunRecoilPose(hd, cosf((f32)(n - hd->state_ticks) * (GUN_PI / 2) / (f32)n) * 0.5f + 0.5f);
    } else {
        gunEndState(hd);
    }
}

static void gunStepDryFire(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_DRY_FIRE) return;
    if (hd->state_frames == 0) gunStartBoltRecoil(s->h);
    // Ends on the release or at tick 20, whichever comes first. Idle then decides about a reload
    // or a change of weapon.
    if (hd->released_since_press || hd->state_ticks > 19) gunEndState(hd);
}

// The magazine's rounds go back to the carried ammo of its type.
static void gunEmptyMagazine(hand *hd) {
    s32 type = get_ammo_type_for_weapon(hd->weaponnum);
    if (type != AMMO_NONE && ammoTypeValid(type)) g_CurrentPlayer->ammoheldarr[type] += hd->weapon_ammo_in_magazine;
    // Clearing the count makes a second call harmless. A normal switch does call this twice, once
    // when the gun is down and again in currentPlayerUnEquipWeaponWrapper.
    hd->weapon_ammo_in_magazine = 0;
}

static void gunStepSwitchLower(GunStep *s) {
    player *p = g_CurrentPlayer;
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_SWITCH_LOWER) return;
    s32 len = gunSolo() ? 16 : 12;
    // Counted from the start of the lowering, not from the swap. Alone the gun is down at tick 16
    // and may swap from 17; in a match the numbers are 12 and 13.
    if (hd->state_frames == 0) hd->switch_hold_ticks = gunSwitchHoldTicks();
    if (hd->state_ticks < len) {
        gunLowerPose(hd, (f32)hd->state_ticks * GUN_LOWER_ANGLE / (f32)len, GUN_LOWER_DROP);
        return;
    }
    gunEmptyMagazine(hd);
    if (gunMatch()) currentPlayerFlagBodyWeapon(s->h);
    gunFreeHandRocket(s->h);
    // gunStepPunch reads this to choose its tables: with a sniper rifle in the inventory the blow
    // uses the rifle's movement, otherwise the fist's.
    p->cur_item_weapon_getname = jarninvItemAvailable(ITEM_SNIPERRIFLE) ? ITEM_SNIPERRIFLE : ITEM_FIST;
    // Written directly so that state_ticks runs on, because switch_hold_ticks is measured on the
    // same count.
    hd->weapon_action_state = GUN_ANIM_STATE_SWITCH_SWAP;
}

// True while the hand is going down or is about to, for a weapon change or for the watch.
// SWITCH_HOLD is left out on purpose of the test: by then weaponnum already names the new item and
// can be compared.
static bool gunHandSwitching(const hand *o) {
    s32 st = o->weapon_action_state;
    return st == GUN_ANIM_STATE_SWITCH_LOWER || st == GUN_ANIM_STATE_SWITCH_SWAP ||
           o->weapon_current_animation == GUN_REQUEST_SWITCH ||
           (st >= GUN_ANIM_STATE_WATCH_LOWER && st <= GUN_ANIM_STATE_WATCH_RAISE) ||
           o->weapon_current_animation == GUN_REQUEST_WATCH;
}

static void gunStepSwitchSwapHold(GunStep *s) {
    player *p = g_CurrentPlayer;
    hand *hd = s->hd;
    s32 st = hd->weapon_action_state;
    if (st != GUN_ANIM_STATE_SWITCH_SWAP && st != GUN_ANIM_STATE_SWITCH_HOLD) return;
    gunLowerPose(hd, GUN_LOWER_ANGLE, GUN_LOWER_DROP);
    // Only requests from cycling set weapon_animation_trigger and wait out the hold, which gives
    // the player time to step further. A direct equip clears it and swaps as soon as the gun is
    // down.
    if (hd->weapon_animation_trigger && hd->state_ticks < hd->switch_hold_ticks) return;
    if (st == GUN_ANIM_STATE_SWITCH_SWAP) {
        s32 next = hd->weapon_next_weapon;
        // Checks that the two new items may be held together, but only once the other hand has
        // settled. When both change, the hand that swaps second does the check. The left hand
        // gives way in both cases: it takes nothing, or it gets a request to empty itself.
        if (!gunHandSwitching(&p->hands[s->h ^ 1])) {
            if (s->h == GUNLEFT) {
                if (!jarninvItemAvailableForHand(p->hands[GUNRIGHT].weaponnum, next)) {
                    next = ITEM_UNARMED;
                    hd->weapon_next_weapon = ITEM_UNARMED;
                }
            } else if (!jarninvItemAvailableForHand(next, p->hands[GUNLEFT].weaponnum)) {
                currentPlayerEquipWeaponWrapper(GUNLEFT, ITEM_UNARMED);
            }
        }
        currentPlayerUnEquipWeaponWrapper(s->h, next);
        hd->weapon_action_state = GUN_ANIM_STATE_SWITCH_HOLD;
        return;
    }
    // The gun stays down until its new model is ready, however long that takes, and only then
    // starts up.
    if (Gun_hand_without_item(s->h)) gunEnter(hd, GUN_ANIM_STATE_SWITCH_RAISE);
}

// A raised weapon: the body gets it in a match, the magazine fills and the
// trigger must be released again before an empty gun switches.
static void gunRaiseRefill(GunStep *s) {
    if (gunMatch()) currentPlayerGiveBodyWeapon(s->h);
    gunReloadMagazine(s->h);
    g_CurrentPlayer->trigger_released = 0;
}

static void gunStepSwitchRaise(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_SWITCH_RAISE) return;
    s32 len = gunSolo() ? 23 : 12;
    if (hd->state_frames == 0) {
        gunRaiseRefill(s);
        s32 sound = gunDrawSound(s->item);
        if (g_ClockTimer > 0 && gunHandSoundsAllowed(s->h) && sound) gunPlay(sound, nullptr);
    }
    // Runs the lowering backwards. With 23 ticks the gun starts at 40 degrees and is at about 1.7
    // degrees on tick 22.
    if (hd->state_ticks < len && gunRaisedWithPose(s->item)) {
        gunLowerPose(hd, (f32)(len - hd->state_ticks) * GUN_LOWER_ANGLE / (f32)len, GUN_LOWER_DROP);
    } else {
        gunEndState(hd);
    }
}

static f32 gunReloadDrop(s32 item) { return item == ITEM_ROCKETLAUNCH ? GUN_LOWER_DROP_ROCKET : GUN_LOWER_DROP; }

static void gunStepReloadStartLower(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state == GUN_ANIM_STATE_RELOAD_START) {
        // Flag 0x200000 lets an item reload with a full magazine. Without carried ammo the reload
        // ends here in any case.
        bool full = hd->weapon_ammo_in_magazine >= s->st->MagSize && !jarnwalkItemCheckBitflags(s->item, 0x200000);
        if (full || get_ammo_in_hands_weapon(s->h) <= 0) {
            gunEndState(hd);
            return;
        }
        gunEnter(hd, GUN_ANIM_STATE_RELOAD_LOWER);
    }
    if (hd->weapon_action_state != GUN_ANIM_STATE_RELOAD_LOWER) return;
    // A gun that is not shown has nothing to lower, so it goes straight on to the swap.
    if (hd->state_ticks <= 15 && hd->gun_model_visible == 1) {
        gunLowerPose(hd, (f32)hd->state_ticks * GUN_LOWER_ANGLE / 16.0f, gunReloadDrop(s->item));
    } else {
        gunEnter(hd, GUN_ANIM_STATE_RELOAD_SWAP);
        // Unlike in a weapon change, the counter has just been restarted, so these 17 ticks come
        // on top of the lowering.
        hd->switch_hold_ticks = 17;
    }
}

static void gunStepReloadSwap(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_RELOAD_SWAP) return;
    if (hd->state_frames == 0 && gunHandSoundsAllowed(s->h) && !portJoyPortInvScrollItem(s->item) &&
        gunHasReloadSound(s->item))
        gunPlay(GUN_SFX_RELOAD, nullptr);
    gunLowerPose(hd, GUN_LOWER_ANGLE, gunReloadDrop(s->item));
    // The frame test keeps the gun down for at least two further steps even when one slow step
    // covers all 17 ticks. The rounds arrive only now, so a reload that has not got this far has
    // added nothing.
    if (hd->state_ticks >= hd->switch_hold_ticks && hd->state_frames >= 2) {
        gunReloadMagazine(s->h);
        g_CurrentPlayer->trigger_released = 0;
        gunEnter(hd, GUN_ANIM_STATE_RELOAD_RAISE);
    }
}

// The raise after a reload or a watch swap: 23 ticks.
static void gunRaiseAfterSwap(GunStep *s, f32 drop) {
    hand *hd = s->hd;
    if (hd->state_ticks <= 22 && gunRaisedWithPose(s->item)) {
        gunLowerPose(hd, (f32)(23 - hd->state_ticks) * GUN_LOWER_ANGLE / 23.0f, drop);
    } else {
        gunEndState(hd);
    }
}

static void gunStepReloadRaise(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_RELOAD_RAISE) return;
    // A request can enter this state directly, without the swap step that normally fills the
    // magazine, so the refill is done here. In the normal course fromRequest is false and the
    // magazine is filled once.
    if (hd->state_frames == 0 && s->fromRequest) {
        gunReloadMagazine(s->h);
        g_CurrentPlayer->trigger_released = 0;
    }
    gunRaiseAfterSwap(s, gunReloadDrop(s->item));
}

// Swaps the shown item without touching weaponnum: the new item goes into weaponnum_watchmenu, so
// the equipped weapon is kept for gunRestoreHandItem. The three parts follow each other in one
// function, so a quick swap can pass through several within a step.
static void gunStepWatch(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state == GUN_ANIM_STATE_WATCH_LOWER) {
        if (hd->state_ticks <= 15 && hd->gun_model_visible == 1) {
            gunLowerPose(hd, (f32)hd->state_ticks * GUN_LOWER_ANGLE / 16.0f, GUN_LOWER_DROP);
        } else {
            gunEnter(hd, GUN_ANIM_STATE_WATCH_SWAP);
            gunShowItemInHand(s->h, hd->weapon_next_weapon);
        }
    }
    if (hd->weapon_action_state == GUN_ANIM_STATE_WATCH_SWAP) {
        // Asks again on each tick until the model is ready, with the gun held down meanwhile.
        if (hd->state_frames == 0 || !Gun_hand_without_item(s->h)) gunShowItemInHand(s->h, hd->weapon_next_weapon);
        if (Gun_hand_without_item(s->h)) {
            gunEnter(hd, GUN_ANIM_STATE_WATCH_RAISE);
        } else {
            gunLowerPose(hd, GUN_LOWER_ANGLE, GUN_LOWER_DROP);
        }
    }
    if (hd->weapon_action_state == GUN_ANIM_STATE_WATCH_RAISE) {
        // The item read at the start of the step is out of date once the swap has happened, and
        // the raise must follow the new one. Only items within the weapon range are refilled.
        s->item = get_item_in_hand_or_watch_menu(s->h);
        if (hd->state_frames == 0 && s->item <= GUN_LAST_WEAPON) gunRaiseRefill(s);
        gunRaiseAfterSwap(s, GUN_LOWER_DROP);
    }
}

static void gunStepKnife(GunStep *s) {
    hand *hd = s->hd;
    s32 st = hd->weapon_action_state;
    // Each slash is three consecutive state numbers: begin, strike and recover. The code steps
    // through them by adding 1, so their order must not change.
    if (st < GUN_ANIM_STATE_KNIFE_SLASH1_BEGIN || st > GUN_ANIM_STATE_KNIFE_SLASH2_RECOVER) return;
    s32 first = st <= GUN_ANIM_STATE_KNIFE_SLASH1_RECOVER ? GUN_ANIM_STATE_KNIFE_SLASH1_BEGIN
                                                          : GUN_ANIM_STATE_KNIFE_SLASH2_BEGIN;
    const Weapon1PTransformKeyframe *keys =
        first == GUN_ANIM_STATE_KNIFE_SLASH1_BEGIN ? knifeSlash1Keyframes : knifeSlash2Keyframes;
    s32 running;
    gunSamplePose(hd, s->h, keys, (f32)hd->state_ticks, &running);
    // The swish comes at tick 16 and the cut at tick 24. Updating st here lets one long step do
    // both. The counters are not restarted, because a single table spans all three states.
    if (st == first && hd->state_ticks > 15) {
        static const s32 slashSounds[3] = {95, 96, 97};
        gunPlay(slashSounds[randomGetNext() % 3], nullptr);
        st = hd->weapon_action_state = first + 1;
    }
    if (st == first + 1 && hd->state_ticks > 23) {
        hd->weapon_firing_status = 1;
        hd->weapon_action_state = first + 2;
    }
    if (!running) gunEndState(hd);
}

static void gunStepPunch(GunStep *s) {
    hand *hd = s->hd;
    s32 st = hd->weapon_action_state;
    if (st < GUN_ANIM_STATE_PUNCH1_STRIKE || st > GUN_ANIM_STATE_PUNCH2_RECOVER) return;
    bool one = st <= GUN_ANIM_STATE_PUNCH1_RECOVER;
    bool rifle = g_CurrentPlayer->cur_item_weapon_getname == ITEM_SNIPERRIFLE;
    const Weapon1PTransformKeyframe *keys = rifle ? (one ? sniperMeleeKeyframes1 : sniperMeleeKeyframes2)
                                                  : (one ? fistMeleeKeyframes1 : fistMeleeKeyframes2);
    s32 running;
    gunSamplePose(hd, s->h, keys, (f32)hd->state_ticks, &running);
    // The blow lands at tick 30. Moving to the recovery state makes it land only once while the
    // same table plays on.
    if ((st == GUN_ANIM_STATE_PUNCH1_STRIKE || st == GUN_ANIM_STATE_PUNCH2_STRIKE) && hd->state_ticks > 29) {
        hd->weapon_firing_status = 1;
        hd->weapon_action_state = st + 1;
    }
    if (!running) gunEndState(hd);
}

// A throw or placement whose table has finished: the item leaves the hand.
static void gunReleaseHeld(hand *hd, s32 recover) {
    if (hd->weapon_ammo_in_magazine > 0) hd->weapon_ammo_in_magazine--;
    // Hides the item until the recovery table has ended, so the hand comes up empty after the
    // throw and gunStepRecover shows the next item.
    hd->held_item_visible = 0;
    hd->weapon_firing_status = 1;
    gunEnter(hd, recover);
}

// A recovery: the next item shows once its table has finished.
static void gunStepRecover(GunStep *s, s32 state, const Weapon1PTransformKeyframe *keys) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != state) return;
    s32 running;
    gunSamplePose(hd, s->h, keys, (f32)hd->state_ticks, &running);
    if (!running) {
        hd->held_item_visible = 1;
        gunEndState(hd);
    }
}

// A throw or placement: the table plays out, the item leaves the hand and
// the recovery table brings the next one up. Without a round the action ends
// at once, unless the item may be used empty.
static void gunStepRelease(GunStep *s, s32 state, const Weapon1PTransformKeyframe *keys, s32 recover,
                           const Weapon1PTransformKeyframe *recoverKeys, bool usableEmpty) {
    hand *hd = s->hd;
    if (hd->weapon_action_state == state) {
        if (hd->weapon_ammo_in_magazine == 0 && !usableEmpty) {
            gunEndState(hd);
        } else {
            s32 running;
            gunSamplePose(hd, s->h, keys, (f32)hd->state_ticks, &running);
            if (!running) gunReleaseHeld(hd, recover);
        }
    }
    // Runs in the same step as the release, so the first recovery pose is already set on the tick
    // the item leaves the hand.
    gunStepRecover(s, recover, recoverKeys);
}

static void gunStepGrenade(GunStep *s) {
    gunStepRelease(s, GUN_ANIM_STATE_GRENADE_THROW, grenadeThrowKeyframes, GUN_ANIM_STATE_GRENADE_RECOVER,
                   timedMineThrowKeyframes, false);
}

static void gunStepThrowKnife(GunStep *s) {
    hand *hd = s->hd;
    s32 running;
    if (hd->weapon_action_state == GUN_ANIM_STATE_THROWKNIFE_DRAW) {
        if (hd->weapon_ammo_in_magazine == 0) {
            gunEndState(hd);
            return;
        }
        gunSamplePose(hd, s->h, throwKnifeDrawBackKeyframes, (f32)hd->state_ticks, &running);
        // When the draw is finished the knife is held at the first pose of the release table for
        // as long as the trigger stays down.
        if (!running) gunSamplePose(hd, s->h, throwKnifeReleaseKeyframes, 0.0f, &running);
        // The count runs on into the throw. A release halfway through the draw lets it finish
        // first; a release after the draw throws within this same step.
        if (hd->released_since_press) hd->weapon_action_state = GUN_ANIM_STATE_THROWKNIFE_THROW;
    }
    if (hd->weapon_action_state == GUN_ANIM_STATE_THROWKNIFE_THROW) {
        if (hd->weapon_ammo_in_magazine == 0) {
            gunEndState(hd);
            return;
        }
        gunSamplePose(hd, s->h, throwKnifeDrawBackKeyframes, (f32)hd->state_ticks, &running);
        if (!running) gunReleaseHeld(hd, GUN_ANIM_STATE_THROWKNIFE_RECOVER);
    }
    gunStepRecover(s, GUN_ANIM_STATE_THROWKNIFE_RECOVER, throwKnifeReleaseKeyframes);
}

static void gunStepMine(GunStep *s) {
    gunStepRelease(s, GUN_ANIM_STATE_MINE_PLACE, proxMineThrowKeyframes, GUN_ANIM_STATE_MINE_RECOVER,
                   remoteMineThrowKeyframes, jarnwalkItemCheckBitflags(s->item, 0x10));
}

static void gunStepUseItem(GunStep *s) {
    hand *hd = s->hd;
    if (hd->weapon_action_state != GUN_ANIM_STATE_USE_ITEM) return;
    // The item acts once, on the first frame. The state then lasts until the trigger is released,
    // so holding it does not repeat the action.
    if (hd->state_frames == 0) {
        switch (s->item) {
        case ITEM_DOORDECODER:
        case ITEM_BOMBDEFUSER:
        case ITEM_EXPLOSIVEFLOPPY:
        case ITEM_DATATHIEF:
        case ITEM_DATTAPE: {
            PropRecord *prop = propFindForInteract();
            if (prop && prop->type == PROP_TYPE_OBJ && prop->obj) prop->obj->header.state |= PROPSTATE_ACTIVATED;
            break;
        }
        case ITEM_WEAPONCASE:
            give_weapon_case_items();
            break;
        case ITEM_KEYANALYSERCASE:
            analyzeQVKey();
            break;
        default:
            break;
        }
    }
    if (hd->released_since_press) gunEndState(hd);
}

// Advances one hand by one tick. The counters go up first and the steps then run in a fixed order,
// so a state entered by an earlier step is handled in the same tick at frame 0. Back in idle the
// hand waits until the next tick, because the idle step has already run.
void gunTickHandState(s32 h, s32 triggerOn) {
    if (!gunHandOk(h)) return;
    player *p = g_CurrentPlayer;
    hand *hd = &p->hands[h];
    s32 pn = get_cur_playernum();
    // Player numbers outside 0 to 3 share the first player's entry, which keeps the index inside
    // the table.
    PortHandPose *sp = &s_portHandPose[pn < 0 || pn > 3 ? 0 : pn][h];
    bool smooth = portSmoothOn();
    // With no time passed nothing advances, but the firing status must still drop, or the last
    // shot would count again. With smoothing on the hand's pose is presented on such frames too.
    if (g_ClockTimer == 0) {
        hd->weapon_firing_status = 0;
        if (smooth) portHandPosePresent(h, sp);
        return;
    }
    GunStep s = {};
    s.h = h;
    s.hd = hd;
    s.item = get_item_in_hand_or_watch_menu(h);
    s.st = get_ptr_item_statistics(s.item);
    s.trig = triggerOn;
    hd->prev_weapon_hold_time = hd->weapon_hold_time;
    hd->weapon_hold_time = triggerOn;
    // Set while the trigger is up and cleared by gunStepIdle when a press starts. It therefore
    // stays set through a second press during the same action, which is what lets that press
    // shorten the recoil.
    if (!triggerOn) hd->released_since_press = 1;
    hd->weapon_firing_status = 0;
    hd->flash_on = 0;
    hd->state_ticks += g_ClockTimer;
    hd->state_frames++;
    hd->pose_valid = 0;
    if (smooth) {
        sp->prev = sp->cur;
        // The older pose counts only if it was a real one and was stored on the tick just before
        // this one.
        sp->vprev = sp->vcur == 1 && sp->stamp == g_GlobalTickCount - 1;
    }
    // Firing comes before recoil, and each reload, switch and throw stage before the one that
    // follows it. Moving a step changes on which tick the next stage starts.
    gunStepIdle(&s);
    gunStepTriggerPress(&s);
    gunStepFire(&s);
    gunStepRecoil1(&s);
    gunStepRecoil2(&s);
    gunStepDryFire(&s);
    gunStepSwitchLower(&s);
    gunStepSwitchSwapHold(&s);
    gunStepSwitchRaise(&s);
    gunStepReloadStartLower(&s);
    gunStepReloadSwap(&s);
    gunStepReloadRaise(&s);
    gunStepWatch(&s);
    gunStepKnife(&s);
    gunStepPunch(&s);
    gunStepGrenade(&s);
    gunStepThrowKnife(&s);
    gunStepMine(&s);
    gunStepUseItem(&s);
    if (smooth) {
        sp->cur = hd->pose_mtx;
        sp->vcur = hd->pose_valid;
        sp->stamp = g_GlobalTickCount;
        portHandPosePresent(h, sp);
    }
}

// --- Noise --------------------------------------------------------------------------------

void gunTickNoise(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    for (hand &hd : p->hands) {
        if (hd.weaponnum == ITEM_UNARMED || !hd.weapon_firing_status) continue;
        const WeaponStats *st = get_ptr_item_statistics(hd.weaponnum);
        hd.noise += st->NoiseIncreasePerShot;
        if (hd.noise > st->LoudnessMax) hd.noise = st->LoudnessMax;
    }
    f32 d = g_GlobalTimerDelta;
    for (hand &hd : p->hands) {
        const WeaponStats *st = get_ptr_item_statistics(hd.weaponnum);
        // The decay times are in seconds, hence the factor of 60, and a time of 0 switches that
        // kind off and avoids the division. With noise 10, minimum 2 and scaled time 2, one tick
        // takes 8 / 120, about 0.067. With 3 per shot and linear time 1 the other gives 3 / 60 =
        // 0.05, so 0.067 is used.
        f32 scaled = st->NoiseDecayScaledTime > 0 ? (hd.noise - st->LoudnessMin) * d / (st->NoiseDecayScaledTime * 60.0f) : 0.0f;
        f32 linear = st->NoiseDecayLinearTime > 0 ? st->NoiseIncreasePerShot * d / (st->NoiseDecayLinearTime * 60.0f) : 0.0f;
        hd.noise -= scaled > linear ? scaled : linear;
        if (hd.noise < st->LoudnessMin) hd.noise = st->LoudnessMin;
    }
}

// --- Requests -----------------------------------------------------------------------------

void gunRequestHandWeaponChange(s32 h, s32 next, s32 direction) {
    if (!gunHandOk(h)) return;
    hand *hd = &g_CurrentPlayer->hands[h];
    s32 st = hd->weapon_action_state;
    if (st == GUN_ANIM_STATE_SWITCH_LOWER || st == GUN_ANIM_STATE_SWITCH_SWAP) {
        // Cycling on while the gun is down holds it down longer.
        hd->switch_hold_ticks = hd->state_ticks + gunSwitchHoldTicks();
        if (next == hd->weapon_next_weapon) return;
    } else {
        if (next == hd->weaponnum) return;
        hd->weapon_current_animation = GUN_REQUEST_SWITCH;
    }
    hd->weapon_next_weapon = next;
    hd->weapon_animation_trigger = 1;
    hd->cycle_direction = direction;
}

void currentPlayerEquipWeaponWrapper(s32 h, s32 item) {
    if (!gunHandOk(h)) return;
    hand *hd = &g_CurrentPlayer->hands[h];
    hd->weapon_current_animation = GUN_REQUEST_SWITCH;
    hd->weapon_next_weapon = item;
    // No hold: the swap follows as soon as the gun is down. Unlike a reload, this replaces any
    // request that was still waiting.
    hd->weapon_animation_trigger = 0;
}

void draw_item_in_hand(s32 h, s32 item) {
    if (!gunHandOk(h)) return;
    hand *hd = &g_CurrentPlayer->hands[h];
    hd->weapon_current_animation = GUN_REQUEST_WATCH;
    hd->weapon_next_weapon = item;
}

s32 attempt_reload_item_in_hand(s32 h) {
    if (!gunHandOk(h)) return 0;
    hand *hd = &g_CurrentPlayer->hands[h];
    if (!gunUsesAmmo(hd->weaponnum)) return 0;
    s32 pending = hd->weapon_current_animation;
    // A reload never pushes out another request. The return value is what was pending before, so 0
    // means the reload was queued, or that the hand or its item cannot reload.
    if (pending == 0) hd->weapon_current_animation = GUN_ANIM_STATE_RELOAD_START;
    return pending;
}

// Where a hand's step through the inventory starts.
static s32 gunStepStart(const hand *hd, bool forward) {
    if (hd->weapon_action_state == GUN_ANIM_STATE_SWITCH_SWAP) return hd->weapon_next_weapon;
    if (hd->weapon_action_state == GUN_ANIM_STATE_SWITCH_LOWER) {
        // Going on in the same direction starts from the item already chosen, and turning back
        // starts from the one still held. Holding A with B chosen, another step forward leads past
        // B, while a step back leads to the item before A.
        bool same = forward ? hd->cycle_direction >= 0 : hd->cycle_direction <= 0;
        return same ? hd->weapon_next_weapon : hd->weaponnum;
    }
    return hd->weaponnum;
}

static void gunStepInventory(bool forward) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    s32 r = gunStepStart(&p->hands[0], forward);
    s32 l = gunStepStart(&p->hands[1], forward);
    // An item above the weapon range has no place in the cycle, so both hands return to the
    // weapons they held before.
    if (r > GUN_LAST_WEAPON || l > GUN_LAST_WEAPON) {
        r = p->hands[0].previous_weapon;
        l = p->hands[1].previous_weapon;
    } else if (forward) {
        jarninvCycleForward(&r, &l, 0);
    } else {
        jarninvCycleBackward(&r, &l, 0);
    }
    s32 dir = forward ? 1 : -1;
    gunRequestHandWeaponChange(GUNRIGHT, r, dir);
    gunRequestHandWeaponChange(GUNLEFT, l, dir);
}

void advance_through_inventory(void) { gunStepInventory(true); }
void backstep_through_inventory(void) { gunStepInventory(false); }

void autoadvance_on_deplete_all_ammo(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    s32 r0 = gunStepStart(&p->hands[0], true);
    s32 l0 = gunStepStart(&p->hands[1], true);
    s32 r = r0, l = l0;
    if (r0 > GUN_LAST_WEAPON || l0 > GUN_LAST_WEAPON) {
        r = p->hands[0].previous_weapon;
        l = p->hands[1].previous_weapon;
    } else if (r0 == ITEM_REMOTEMINE && jarninvItemAvailable(ITEM_TRIGGER)) {
        // Mines all placed: the detonator comes up.
        r = ITEM_TRIGGER;
        l = ITEM_UNARMED;
    } else {
        jarninvCycleForward(&r, &l, 1);
        // Compares the pair by right hand first, then left. A result that is not later than the
        // start means the search wrapped round or found nothing, so it goes backward from the
        // start instead: from right 10, a forward result of 4 is thrown away.
        if (r < r0 || (r == r0 && l <= l0)) {
            r = r0;
            l = l0;
            jarninvCycleBackward(&r, &l, 1);
        }
    }
    gunRequestHandWeaponChange(GUNRIGHT, r, 1);
    gunRequestHandWeaponChange(GUNLEFT, l, 1);
}

void gunSwitchBothToPreviousWeapons(void) {
    if (!g_CurrentPlayer) return;
    for (s32 h = 0; h < 2; h++) currentPlayerEquipWeaponWrapper(h, g_CurrentPlayer->hands[h].previous_weapon);
}

void currentPlayerUnEquipWeaponWrapper(s32 h, s32 next) {
    if (!gunHandOk(h)) return;
    hand *hd = &g_CurrentPlayer->hands[h];
    // While the watch shows an item the hand's model is left alone; gunRestoreHandItem brings up
    // the new weapon later.
    if (hd->weaponnum_watchmenu < 0) place_item_in_hand_swap_and_make_visible(h, next);
    s32 old = hd->weaponnum;
    // Must come before weaponnum changes, because the ammo type is looked up from it and the
    // rounds would otherwise go to the wrong pile.
    gunEmptyMagazine(hd);
    // Items above the weapon range are not remembered, so previous_weapon stays something the
    // cycling functions can return to.
    if (old <= GUN_LAST_WEAPON) hd->previous_weapon = old;
    if (gunMatch()) currentPlayerFlagBodyWeapon(h);
    gunFreeHandRocket(h);
    hd->weaponnum = next;
    hd->weapon_ammo_in_magazine = 0;
    // Both sound times are cleared so that the old weapon's firing sound does not delay the first
    // one of the new weapon.
    hd->next_fire_sound_time = 0;
    hd->last_fire_sound_time = 0;
    jarninvDetermineEquippedItem();
}

// --- Queries ------------------------------------------------------------------------------

s32 getCurrentPlayerWeaponId(s32 h) { return gunHandOk(h) ? g_CurrentPlayer->hands[h].weaponnum : ITEM_UNARMED; }

// An item shown through the watch hides the equipped one. A negative weaponnum_watchmenu means
// none is shown.
s32 get_item_in_hand_or_watch_menu(s32 h) {
    if (!gunHandOk(h)) return ITEM_UNARMED;
    const hand *hd = &g_CurrentPlayer->hands[h];
    return hd->weaponnum_watchmenu >= 0 ? hd->weaponnum_watchmenu : hd->weaponnum;
}

void gunShowItemInHand(s32 h, s32 item) {
    if (!gunHandOk(h)) return;
    place_item_in_hand_swap_and_make_visible(h, item);
    g_CurrentPlayer->hands[h].weaponnum_watchmenu = item;
}

void gunRestoreHandItem(s32 h) {
    if (!gunHandOk(h)) return;
    hand *hd = &g_CurrentPlayer->hands[h];
    if (hd->weaponnum_watchmenu < 0) return;
    // The equipped weapon may have changed while the watch item was up, so the model is taken from
    // weaponnum as it is now.
    place_item_in_hand_swap_and_make_visible(h, hd->weaponnum);
    hd->weaponnum_watchmenu = -1;
}

s8 get_hands_firing_status(s32 h) { return gunHandOk(h) ? g_CurrentPlayer->hands[h].weapon_firing_status : 0; }
f32 gunGetDualSlide(s32 h) { return gunHandOk(h) ? g_CurrentPlayer->hands[h].dual_slide_x : 0.0f; }

f32 gunSetHorizontalOffset(s32 h) {
    if (!gunHandOk(h)) return 0.0f;
    f32 x = get_ptr_item_statistics(get_item_in_hand_or_watch_menu(h))->PosX;
    return h == GUNLEFT ? -x : x;
}

f32 get_item_in_hand_zoom(void) {
    player *p = g_CurrentPlayer;
    s32 item = get_item_in_hand_or_watch_menu(GUNRIGHT);
    // The rifle and the camera keep a zoom the player can change; other items use the fixed value
    // from their statistics.
    if (p && item == ITEM_SNIPERRIFLE) return p->sniper_zoom;
    if (p && item == ITEM_CAMERA) return p->camera_zoom;
    return gunGetZoomStat(item);
}

static f32 *gunZoomField(void) {
    player *p = g_CurrentPlayer;
    if (!p) return nullptr;
    s32 item = get_item_in_hand_or_watch_menu(GUNRIGHT);
    if (item == ITEM_SNIPERRIFLE) return &p->sniper_zoom;
    if (item == ITEM_CAMERA) return &p->camera_zoom;
    return nullptr;
}

static f32 gunZoomFactor(f32 input) {
    f32 factor = 1.0f + 0.1f * input;
    // Makes short frames add up to the same zoom: with input 1 and a delta of 0.5 the factor is
    // about 1.049, and two such frames give 1.1. From a delta of 1 upward the factor is not
    // scaled.
    if (g_GlobalTimerDelta < 1.0f) factor = powf(factor, g_GlobalTimerDelta);
    return factor;
}

void camera_sniper_zoom_out(f32 input) {
    f32 *z = gunZoomField();
    if (!z) return;
    *z *= gunZoomFactor(input);
    // The value acts as a field of view, so zooming out raises it, up to the default view, and
    // zooming in lowers it to no less than 7.
    f32 most = portFovDefault();
    if (*z > most) *z = most;
}

void camera_sniper_zoom_in(f32 input) {
    f32 *z = gunZoomField();
    if (!z) return;
    *z /= gunZoomFactor(input);
    if (*z < 7.0f) *z = 7.0f;
}

void gunSetAimType(s32 type) {
    if (g_CurrentPlayer) g_CurrentPlayer->aimtype = type;
}
