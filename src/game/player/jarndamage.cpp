// Health, armour, damage and death: the damage intake of the current player,
// the kill, the damage flash and health display, body armour, the death
// sequence of the interface pass and the explosion ring around the player.
#include "game/player/jarndamage.h"

#include "deb.h"
#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/model/blood.h"
#include "game/player/bhead.h"
#include "game/player/jarncamera.h"
#include "game/player/hud.h"
#include "game/player/jarnfade.h"
#include "game/player/jarnlife.h"
#include "game/player/jarnwatch.h"
#include "game/player/movedata.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/player/stats.h"
#include "game/prop/alarm.h"
#include "game/prop/explosion.h"
#include "game/player/items.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_profiles.h"
#include "port_settings.h"
#include "random.h"
#include "snd.h"

#include <math.h>

// The AI can make the player immune to all damage for a stretch.
s32 g_PlayerInvincible;

#define DAMAGE_RAD_TO_DEG 57.29578f
#define DAMAGE_RUMBLE_SECONDS 0.25f
#define DAMAGE_TANK_SHARE 0.25f
#define DAMAGE_PUSH 2.0f
// Hide reasons of the flash: ammo counter, sight, clock and top message.
#define DAMAGE_HIDE_AMMO 8
#define DAMAGE_HIDE_SIGHT 16
#define DAMAGE_HIDE_CLOCK 8
#define DAMAGE_HIDE_TOPMSG 4
// The death sequence.
#define DEATH_FADE_TICKS 60.0f
#define DEATH_BODY_FADE_TICKS 120.0f
#define DEATH_RED 150
#define DEATH_MUSIC_TRACK 27
#define DEATH_MISSION_STATE_MP 6
// The explosion ring.
#define RING_RADIUS_MIN 250.0f
#define RING_RADIUS_SPREAD 150.0f
#define RING_HEIGHT_SPREAD 200.0f
#define RING_GAP_MIN 15
#define RING_GAP_SPREAD 15

// Indexed by jarnviewDamageRow: row 0 is the lowest health and has the longest and strongest
// flash, row 7 the shortest and weakest.
const DamageType g_DamageTypes[DAMAGE_ROWS] = {
    {60, 0, 5, 40, 1.0f, 255, 255, 255},  {60, 0, 5, 40, 1.0f, 255, 255, 255},  {50, 0, 5, 30, 0.8f, 255, 255, 255},
    {40, 0, 5, 25, 0.6f, 255, 255, 255},  {35, 0, 5, 22, 0.55f, 255, 255, 255}, {30, 0, 5, 19, 0.5f, 255, 255, 255},
    {30, 0, 5, 17, 0.45f, 255, 255, 255}, {30, 0, 5, 15, 0.4f, 255, 255, 255},
};

const HealthDisplayDuration g_HealthDisplayDurations[DAMAGE_ROWS] = {
    {0, 40, 100}, {0, 30, 80}, {0, 20, 60}, {0, 20, 60}, {0, 20, 60}, {0, 20, 50}, {0, 20, 50}, {0, 20, 50},
};

s32 g_SurroundJarnWithExplosionsFlag;
s32 g_PlayerTickExplodeCreatePosition;
// A point on g_GlobalTimer, not a duration.
s32 g_SurroundJarnWithExplosionsTicks;
// Optional observer. It receives the raw values before any check, so it also sees hits that are
// then ignored.
void (*g_DamageIntakeWatch)(f32, f32, f32, s32, s32);

// The blood's pacing stamp of each player.
static u32 sBloodStamp[MAX_PLAYER_COUNT];

// Cuts health into eighths: 0.5 gives row 4, and 0.9 gives 7.2 and so row 7. The negated
// comparison sends zero, negative and NaN health to row 0.
s32 jarnviewDamageRow(f32 health) {
    const f32 r = 8.0f * health;
    if (!(r > 0.0f)) return 0;
    return r >= 7.0f ? 7 : (s32)r;
}

static bool damageMatch(void) { return getPlayerCount() > 1; }

// An attacker that is an existing player (0-3 with a record).
static bool damageAttackerExists(s32 attacker) {
    return attacker >= 0 && attacker < MAX_PLAYER_COUNT && playerGetRecord(attacker) != nullptr;
}

// Without a current player these report full health, no armour and no display running.
f32 currentPlayerGetHealth(void) { return g_CurrentPlayer ? g_CurrentPlayer->jarnhealth : 1.0f; }
f32 currentPlayerGetArmor(void) { return g_CurrentPlayer ? g_CurrentPlayer->jarnarmour : 0.0f; }
s32 jarnviewGetIfCurrentPlayerDamageShowTime(void) { return g_CurrentPlayer && g_CurrentPlayer->damageshowtime >= 0; }
// Stricter than the damage query above: 0 means requested but not yet started by the tick.
s32 jarnviewGetIfCurrentPlayerHealthShowTime(void) { return g_CurrentPlayer && g_CurrentPlayer->healthshowtime > 0; }

static void damageRumble(void) {
    const s32 pn = get_cur_playernum();
    void (*start)(s32, f32) = g_GunRumbleHook ? g_GunRumbleHook : joyRumbleVekStart;
    start(pn, DAMAGE_RUMBLE_SECONDS);
    // Control types above 3 may use a second pad, which then rumbles too. A negative index means
    // there is none.
    if (cur_player_get_control_type() > 3) {
        const s32 second = portSecondRumbleIndex(pn);
        if (second >= 0) start(second, DAMAGE_RUMBLE_SECONDS);
    }
}

// The vertices are rebuilt before the display lists that draw them. record_damage_kills calls this
// before it applies the hit, so the gauges show the values from before it.
static void damageWatchGauges(player *p) {
    hudMakeDamageSegments(p->armor_display_values[0].vtx, DAMAGE_WATCH_SEGMENTS, 1, p->jarnarmour);
    buildGaugeBarDL(p->watch_body_armor_bar_gdl, p->armor_display_values[0].vtx, DAMAGE_WATCH_SEGMENTS);
    hudMakeDamageSegments(p->health_display_values[0].vtx, DAMAGE_WATCH_SEGMENTS, -1, p->jarnhealth);
    buildGaugeBarDL(p->watch_health_bar_gdl, p->health_display_values[0].vtx, DAMAGE_WATCH_SEGMENTS);
}

// Counts a death at zero health. An attacker who is no existing player
// (gas, guards and autoguns pass -1) counts as the victim's own death, so
// that the lives limit still sees it and no record outside the players is
// written.
static void damageCountDeath(s32 victim, s32 attacker) {
    // Has to be read before the inventory is dropped, or the holder would no longer have the gun.
    const bool zalven = jarninvHasZalvenGun() != 0;
    if (damageMatch()) drop_inventory();
    if (!damageAttackerExists(attacker)) attacker = victim;
    if (attacker == victim) {
        increment_num_suicides_display_MP();
    } else {
        increment_num_deaths();
        // The counters work on the current player, so the attacker is made current for a moment.
        // The victim must be put back, because the kill that follows also acts on the current
        // player.
        set_cur_player(attacker);
        increment_num_kills_display_text_in_MP();
        if (get_scenario() == SCENARIO_OSTAK && zalven) increment_num_times_killed_zalven_holder();
        set_cur_player(victim);
    }
    // First index killer, second index victim. Own deaths are included, so summing over the
    // killers gives all the deaths of a player.
    g_playerPlayerData[attacker].kill_counts[victim]++;
}

void record_damage_kills(f32 damage, f32 dirx, f32 dirz, s32 playerid, s32 affects_armor) {
    if (g_DamageIntakeWatch) g_DamageIntakeWatch(damage, dirx, dirz, playerid, affects_armor);
    player *p = g_CurrentPlayer;
    if (!p) return;
    const s32 victim = get_cur_playernum();
    const bool match = damageMatch();
    const bool attacker = damageAttackerExists(playerid);
    // 1. Friendly fire off: a hit from the victim's own side does nothing.
    if (portMpFriendlyFireOff() && match && attacker && playerid != victim) {
        const s32 side = portMpColourSide(victim);
        if (side >= 0 && portMpColourSide(playerid) == side) return;
    }
    // 2.
    if (p->watch_animation_state) damageWatchGauges(p);
    // 3.
    if (match && (portMpGameOver() || portMpPlayStopped())) return;
    // 4.
    if (!p->jarndead && !p->cheatJarnInvincible) damageRumble();
    // 5.
    f32 d;
    if (match && (get_scenario() == SCENARIO_HARRUN || portMpHarrunHealthActive())) {
        // One more than health and armour can absorb together, so the hit kills. With 4 points of
        // health and 1 of armour, d is 6: the armour takes 1, and 5 against 4 brings health below
        // zero.
        d = p->jarnhealth * p->actual_health + p->jarnarmour * p->actual_armor + 1.0f;
    } else {
        // A raw damage of 2 at handicap 1 stays 2 on foot and becomes 0.5 in the tank.
        d = damage * g_playerPerm->handicap;
        if (g_PlayerIsInTank == 1) d *= DAMAGE_TANK_SHARE;
    }
    // 6.
    if (p->cheatJarnInvincible || p->jarndead || g_PlayerInvincible) return;
    // 7.
    const bool flashing = p->damageshowtime >= 0;
    // While a flash runs, further hits are ignored. In a match, those arriving before the tick has
    // moved the timer on from 0 still count, so several shots can land together.
    if (flashing && (!match || p->damageshowtime != 0)) return;
    if (p->watch_animation_state == WATCH_STATE_OPEN || p->watch_animation_state == WATCH_STATE_CLOSE_REQUESTED) return;
    // 8.
    p->oldhealth = p->jarnhealth;
    // Taken before anything is subtracted: the display shows these first, and the losses for the
    // statistics are measured from them.
    p->oldarmour = p->jarnarmour;
    // 9. A hit from behind counts for the attacker.
    if (match && attacker) {
        // A direction of (0, 1) gives 360. A victim facing 10 differs by 350 and the hit counts as
        // from behind; one facing 180 does not.
        const f32 from = 360.0f - atan2f(dirx, dirz) * DAMAGE_RAD_TO_DEG;
        const f32 diff = fabsf(p->vv_theta - from);
        if (diff < 90.0f || diff > 270.0f) g_playerPlayerData[playerid].damage_to_backside++;
    }
    // 10. Armour first.
    bool health = true;
    f32 armourLost = 0.0f;
    if (affects_armor) {
        // Armour converted to damage points. With armour 0.5 and a scale of 8 the cover is 4: a
        // hit of 2 leaves armour at 0.25 and health untouched, while a hit of 6 empties the armour
        // and passes 2 on to health.
        const f32 cover = p->jarnarmour * p->actual_armor;
        if (d <= cover) {
            p->jarnarmour -= d / p->actual_armor;
            armourLost = p->oldarmour - p->jarnarmour;
            if (match) portMpStatsDamage(victim, playerid, armourLost);
            health = false;
        } else {
            d -= cover;
            p->jarnarmour = 0.0f;
            p->actual_armor = 1.0f;
            armourLost = p->oldarmour;
        }
    }
    if (health) {
        // 11.
        p->jarnhealth -= d / p->actual_health;
        if (match) {
            // Limited to the health that was left, so a hit taking 0.25 down to -0.5 is recorded
            // as 0.25.
            const f32 lost = p->jarnhealth <= 0.0f ? p->oldhealth : p->oldhealth - p->jarnhealth;
            portMpStatsDamage(victim, playerid, armourLost + lost);
        }
        // 12.
        if (p->jarnhealth <= 0.0f) {
            // Counted before the kill, which sets both hands to unarmed; the drop and the gun
            // check thus see what the victim was carrying.
            if (match) damageCountDeath(victim, playerid);
            jarnviewKillCurrentPlayer();
        }
    }
    // 13.
    if (!flashing) {
        // Of several hits accepted together, just the first one pushes.
        p->jarnshotspeed.x += DAMAGE_PUSH * dirx;
        p->jarnshotspeed.z += DAMAGE_PUSH * dirz;
    }
    p->damageshowtime = 0;
    // 14.
    if (portArmorHud()) {
        // A display already running restarts at 1, not 0. The tick picks a row only at 0, so the
        // row has to be chosen here.
        if (p->healthshowtime > 0) {
            p->healthshowtime = 1;
            p->healthdamagetype = jarnviewDamageRow(p->jarnhealth);
        } else {
            p->healthshowtime = 0;
        }
    } else {
        p->healthshowtime = 0;
    }
    // 15.
    sndPlaySfx(g_sfxBankPtr, DAMAGE_HIT_SFX, nullptr);
}

void jarnviewCallRecordDamageKills(f32 damage, f32 angle, s32 playerid, s32 affects_armor) {
    // The angle is in radians, and 0 gives the direction (0, 1).
    record_damage_kills(damage, sinf(angle), cosf(angle), playerid, affects_armor);
}

void jarnviewKillCurrentPlayer(void) {
    player *p = g_CurrentPlayer;
    if (!p || p->cheatJarnInvincible || p->jarndead) return;
    if (p->watch_animation_state) trigger_solo_watch_menu(1);
    // 1 marks a death that the sequence has not handled yet; jarnviewDeathSequence turns it into 2
    // once its opening steps are done. Any nonzero value stops a second kill.
    p->jarndead = 1;
    g_isJarnKIA = 1;
    p->thetadie = p->vv_theta;
    p->vertadie = p->vv_verta;
    p->previous_collision_info = p->collision_info;
    if (g_PlayerIsInTank) g_ExplodeTankOnDeathFlag = 1;
    currentPlayerEquipWeaponWrapper(GUNLEFT, ITEM_UNARMED);
    currentPlayerEquipWeaponWrapper(GUNRIGHT, ITEM_UNARMED);
    // The length of the life just ended. The start time is then moved to now, so the next life is
    // measured on its own.
    const s32 inning = mission_timer - p->lifestarttime60;
    if (g_playerPerm && inning < g_playerPerm->shortest_inning) g_playerPerm->shortest_inning = inning;
    p->lifestarttime60 = mission_timer;
}

// --- The damage flash and the health display ------------------------------------------------

void jarnviewHideHudItems(s32 sight, s32 ammo, s32 clock, s32 messages, s32 hide) {
    const s32 show = hide ? 0 : 1;
    gunSetGunAmmoVisible(ammo, show);
    gunSetSightVisible(sight, show);
    countdownTimerSetVisible(clock, show);
    if (hide) {
        jarnviewSetUpperTextDisplayFlag(messages);
        hudmsgsSetOff(messages);
    } else {
        jarnviewClearUpperTextDisplayFlag(messages);
        hudmsgsSetOn(messages);
    }
}

static void damageHideItems(bool hide) {
    jarnviewHideHudItems(DAMAGE_HIDE_SIGHT, DAMAGE_HIDE_AMMO, DAMAGE_HIDE_CLOCK, DAMAGE_HIDE_TOPMSG, hide);
}

void jarnviewPlayerTickDamageAndHealth(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    const bool alive = !p->jarndead;
    // Negative means idle, 0 a fresh hit and above 0 the age of the flash.
    s32 t = p->damageshowtime;
    if (t >= 0) {
        // 1.
        if (t == 0) {
            damageHideItems(true);
            // Chosen once at the start, so later changes in health do not alter a flash under way.
            p->damagetype = jarnviewDamageRow(p->jarnhealth);
        }
        const DamageType *E = &g_DamageTypes[p->damagetype & 7];
        if (t > E->displayEndFrame && t > E->flashEndFrame) {
            // 2.
            p->damageshowtime = -1;
            currentPlayerSetFadeColour(255, 255, 255, 0.0f);
            // For a dead player the items stay hidden.
            if (alive) damageHideItems(false);
        } else {
            // 3.
            if (alive && E->flashStartFrame <= t && t <= E->flashEndFrame) {
                const s32 k = t - E->flashStartFrame;
                // Rises to maxAlpha and then falls to zero at the end frame. With start 0, full 5,
                // end 40 and maxAlpha 1, tick 2 gives 0.4, tick 5 gives 35/35 and tick 40 gives 0.
                const s32 full = (s32)E->flashFullFrame;
                f32 frac;
                if (k < full)
                    frac = E->maxAlpha * (f32)k / (f32)full;
                else
                    frac = E->maxAlpha * (f32)(E->flashEndFrame - t) /
                           (f32)(E->flashEndFrame - E->flashStartFrame - full);
                currentPlayerSetFadeColour((s32)E->red, (s32)E->green, (s32)E->blue, frac);
            }
            p->damageshowtime = t + (p->watch_animation_state ? speedgraphframes : g_ClockTimer);
        }
    }
    // 4.
    s32 h = p->healthshowtime;
    if (h < 0) return;
    if (h == 0) p->healthdamagetype = jarnviewDamageRow(p->jarnhealth);
    const HealthDisplayDuration *D = &g_HealthDisplayDurations[p->healthdamagetype & 7];
    if (alive && h >= D->validStartFrame && h <= D->hideHealthFrame) {
        // The gauges first show the values from before the hit and then switch to the real ones,
        // which makes the loss visible.
        if (h <= D->updateToRealHealthFrame) {
            p->apparenthealth = p->oldhealth;
            p->apparentarmour = p->oldarmour;
        } else {
            p->apparenthealth = p->jarnhealth;
            p->apparentarmour = p->jarnarmour;
        }
        p->healthshowtime = h + g_ClockTimer;
    } else {
        p->healthshowtime = -1;
    }
}

void jarnviewAddCurrentPlayerArmor(f32 amount) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    if (g_playerPerm) g_playerPerm->body_armor_pickups += amount;
    // Replaces the armour instead of adding to it: a pickup of 0.5 on top of 0.8 leaves 0.5. Only
    // the statistic adds up.
    p->jarnarmour = amount;
    if (!portArmorHud() || p->jarndead) return;
    const HealthDisplayDuration *D = &g_HealthDisplayDurations[p->healthdamagetype & 7];
    // A display still in its first part is left alone, since it will switch to the new armour by
    // itself.
    if (p->healthshowtime >= 0 && p->healthshowtime <= D->updateToRealHealthFrame) return;
    p->healthshowtime = 1;
    // Old and apparent values are set to the current ones, so the new display shows no loss.
    p->oldhealth = p->apparenthealth = p->jarnhealth;
    p->oldarmour = p->apparentarmour = p->jarnarmour;
    p->healthdamagetype = jarnviewDamageRow(p->jarnhealth);
}

// --- The death sequence ---------------------------------------------------------------------

// The deaths of a player: every player's kills of it, its own included.
static s32 damageDeathsOf(s32 victim) {
    s32 n = 0;
    for (const player_data &d : g_playerPlayerData) n += d.kill_counts[victim];
    return n;
}

static bool deathRespawnPressed(s32 pn) {
    return joyGetButtons(pn, DEATH_RESPAWN_BUTTONS) != 0 || portJoyPortUseMenuPressed(pn);
}

// Moves through its stages by jarndead, redbloodfinished and deathanimfinished, and must be called
// on each frame until the fade is done. The display list may grow, so the caller has to carry on
// with the returned pointer.
Gfx *jarnviewDeathSequence(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    if (!p || !p->jarndead) return gdl;
    const s32 pn = get_cur_playernum();
    const bool match = damageMatch();
    // 1. The frame of death.
    if (p->jarndead == 1) {
        p->jarndead = 2;
        die_blood_image_routine(0);
        if (!match) {
            musicTrack1Stop();
            set_missionstate(0);
            musicTrack1ApplySeqpVol(portMusicVolumeRaw());
            musicTrack2ApplySeqpVol(0);
            musicTrack1Play(DEATH_MUSIC_TRACK);
        } else {
            set_missionstate(DEATH_MISSION_STATE_MP);
        }
    }
    // 2. The blood runs down, then the red holds.
    if (!p->deathanimfinished) {
        // The red is set again on each frame, but only until the black fade starts; after that it
        // would overwrite the fade.
        if (p->redbloodfinished) {
            currentPlayerSetFadeColour(DEATH_RED, 0, 0, DEATH_RED_FRAC);
        } else {
            // Step 1 is used when time has passed and the next blood frame is due, step 2
            // otherwise. The overlay is drawn in both cases.
            const s32 step = g_ClockTimer != 0 && portBloodFrameDue(&sBloodStamp[pn & 3]) ? 1 : 2;
            if (die_blood_image_routine(step)) p->redbloodfinished = 1;
            gdl = gameplayBloodOverlayDL(gdl);
        }
    }
    // 3. The head has fallen and the blood has run: fade to black.
    if (p->redbloodfinished && bheadDeathAnimFinished()) {
        // Guards the start of the fade, which would otherwise begin anew on each frame.
        if (!p->deathanimfinished) {
            p->deathanimfinished = 1;
            currentPlayerAdjustFade(DEATH_FADE_TICKS, 0, 0, 0, 1.0f);
            if (p->bodyModel) currentPlayerStartChrFade(DEATH_BODY_FADE_TICKS, 0.0f);
        }
    }
    // 4. Faded out: the death camera, or a respawn within the lives limit.
    if (p->deathanimfinished && currentPlayerIsFadeComplete()) {
        if (!match) {
            if (jarnviewGetCameraMode() != CAMERAMODE_DEATH_CAM_SP) jarnviewSetCameraMode(CAMERAMODE_DEATH_CAM_SP);
        } else {
            const s32 lives = portMpLives();
            // Zero lives means no limit. With 3 lives the third death gives 3 < 3, and no respawn
            // follows.
            if ((lives == 0 || damageDeathsOf(pn) < lives) && deathRespawnPressed(pn)) mp_respawn_handler();
        }
    }
    return gdl;
}

// --- The explosion ring ---------------------------------------------------------------------

void SurroundWithExplosions(s32 delay) {
    g_SurroundJarnWithExplosionsFlag = 1;
    g_PlayerTickExplodeCreatePosition = 0;
    g_SurroundJarnWithExplosionsTicks = g_GlobalTimer + delay;
}

// Scales a 32-bit random number to the range 0 to 1; the very largest round up to exactly 1.
static f32 ringUnit(void) { return (f32)randomGetNext() * (1.0f / 4294967296.0f); }

void jarnviewPlayerTickExplode(void) {
    // Counts calls even while the ring is off or waiting, so the side of a blast depends on how
    // many calls have gone by.
    g_PlayerTickExplodeCreatePosition++;
    if (!g_SurroundJarnWithExplosionsFlag || g_PlayerInvincible) return;
    if (g_GlobalTimer <= g_SurroundJarnWithExplosionsTicks) return;
    PropRecord *prop = getCurrentPlayerProp();
    if (prop) {
        coord3d pos = prop->pos;
        // Gives 250 to 400 units, applied along one axis. A count of 6 leaves 2 and places the
        // blast towards larger z.
        const f32 r = RING_RADIUS_MIN + RING_RADIUS_SPREAD * ringUnit();
        switch (g_PlayerTickExplodeCreatePosition % 4) {
        case 2: pos.z += r; break;
        case 3: pos.z -= r; break;
        case 0: pos.x += r; break;
        default: pos.x -= r; break;
        }
        // Shifts the height by -100 to 100.
        pos.y += RING_HEIGHT_SPREAD * ringUnit() - RING_HEIGHT_SPREAD * 0.5f;
        explosionCreate(nullptr, &pos, prop->stan, RING_EXPLOSION_TYPE, 0, get_cur_playernum(), prop->rooms, 0);
    }
    // Adds 15 to 29. As the check above needs the timer to be past this value, the next blast
    // comes at least 16 units later. The wait is renewed even when there was no prop to surround.
    g_SurroundJarnWithExplosionsTicks = g_GlobalTimer + RING_GAP_MIN + (s32)(randomGetNext() % RING_GAP_SPREAD);
}
