// The level drivers: the per-tick update, each player's move step and the
// frame's render pass, in the order the rest of the game relies on.
#include "debugmenu.h"
#include "game/chr/chr.h"
#include "game/core/frametiming.h"
#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/level/glass.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/level/sky.h"
#include "game/level/stan.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/model/image.h"
#include "game/model/model.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "port_gfx_game.h"
#include "port_input.h"
#include "port_net.h"
#include "port_overlay.h"
#include "port_settings.h"
#include "port_view.h"
#include "snd.h"

#include <math.h>
#include <stdio.h>

// Drives a running level in three steps: lvlTick moves the clocks and the world, lvlViewMoveTick
// applies the current player's input, and lvlRender writes the frame's display list. The tick sets
// g_ClockTimer first, since the match rules, the match counters and the scenario timing all depend
// on it, and a locked or paused game is simply one where it is 0. The render pass also changes
// game state: each player's view ticks props, aiming and reloads between its drawing steps. Much
// of the code acts on the current player, who must be selected beforehand. The front end takes an
// early exit from both the tick and the render.
#define LV_TICKS_PER_SECOND 60
#define LV_ONE_MINUTE_TICKS 3600
// The last ten seconds at 60 ticks per second.
#define LV_COUNTDOWN_TICKS 600
#define LV_COUNTDOWN_SOUND 161
#define LV_MISSION_STATE_DEATH 6
#define LV_MISSION_STATE_NORMAL 1
#define LV_RAW_BUTTONS 0xffff
#define LV_DEBUG_MODE_CAMERA 0
#define LV_DEBUG_MODE_NORMAL 2
#define LV_DEBUG_MODE_CAMERA_ALT 59
#define LV_FREEZE_FREE_CAMERA 0
#define LV_FREEZE_NORMAL 2
#define LV_RASTER_FREE_CAMERA 0
#define LV_RASTER_COLLISION 1
#define LV_RASTER_PLAYER 2
// The field of view widens for views taller than this many rows.
#define LV_FOV_ROWS_ONE_VIEW 220
#define LV_FOV_ROWS_SPLIT 109
// Folds the halving into the unit change: a full angle in degrees times this is the half angle in
// radians. The constant below undoes both, from half angle in radians to full angle in degrees.
#define LV_HALF_DEG_TO_RAD 0.008726646f
#define LV_TWO_RAD_TO_DEG 114.59155f
#define LV_WEAPON_STATE_DRAWN 2
#define LV_WEAPON_STATE_READY 5

// Display-list words of the frame head and tail.
#define LV_CMD_SEGMENT_0 0xBC000006u
#define LV_CMD_SEGMENT_1 0xBC000406u
#define LV_CMD_CALL_LIST 0x06000000u
#define LV_CMD_CLIP_RATIO_NX 0xBC000404u
#define LV_CMD_CLIP_RATIO_NY 0xBC000C04u
#define LV_CMD_CLIP_RATIO_PX 0xBC001404u
#define LV_CMD_CLIP_RATIO_PY 0xBC001C04u
#define LV_CLIP_RATIO 2u
// -2 as a 16-bit value, used for the two positive clip planes.
#define LV_CLIP_RATIO_NEG 0xFFFEu
#define LV_CMD_WORLD_DONE 0x47000000u
#define LV_CMD_SCISSOR 0xED000000u

// The seven match-option cheat rows: the cheat and its name in the log.
static const struct {
    // The position in this table is also the row number given to portMpCheatSetting, so the order
    // must match that of the settings.
    s32 cheat;
    const char *name;
} sMatchCheats[PORT_MP_CHEAT_ROWS] = {
    {CHEAT_INVISIBILITY, "Invisibility"}, {CHEAT_GROB_MODE, "Grob Mode"},  {CHEAT_TINY_JARN, "Tiny Players"},
    {CHEAT_PAINTBALL, "Paintball Mode"},  {CHEAT_NO_RADAR_MP, "No Radar"}, {CHEAT_TURBO_MODE, "Turbo Mode"},
    {CHEAT_INFINITE_AMMO, "Unlimited Ammo"},
};

// Returns the slot after the command just written; the caller has to carry on from that pointer or
// the command is overwritten.
static Gfx *lvEmit(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

static u32 lvAddr(const void *p) { return (u32)(uintptr_t)p; }

// -1 means that no match option governs the cheat, and its activated flag decides instead.
static s32 lvMatchCheatRow(s32 id) {
    for (s32 row = 0; row < PORT_MP_CHEAT_ROWS; row++) {
        if (sMatchCheats[row].cheat == id) return row;
    }
    return -1;
}

// Whether an activated cheat may be turned on: enemy rockets only with the
// true_enemy_rockets setting.
static bool lvCheatAllowed(s32 id) { return !cheatIsEnemyRockets(id) || portTrueEnemyRocketsEnabled(); }

// On the first ticking frame of a stage: the activated cheats, and in a match
// the match-option rows.
static void lvFirstTickCheats(s32 players) {
    for (s32 id = 1; id <= CHEAT_ID_LAST; id++) {
        bool on;
        // In a match the option row overrules g_CheatActivated for its cheat, in both directions.
        // With one player the row stays -1 and only the activated flags count.
        s32 row = players > 1 ? lvMatchCheatRow(id) : -1;
        if (row >= 0) {
            on = portMpCheatSetting(row) != 0;
        } else {
            on = g_CheatActivated[id] && lvCheatAllowed(id);
        }
        if (!on) continue;
        // Set around the call only, so turning cheats on at match start stays quiet while later
        // messages are unaffected.
        g_PortHudMsgQuiet = players > 1;
        cheatButtonTurnOnCheatForPlayers(id);
        g_PortHudMsgQuiet = 0;
    }
    if (players <= 1) return;
    printf("qv: mp: cheats from Multiplayer Options:");
    // The separator is printed before each name and is empty for the first, which gives "Paintball
    // Mode, No Radar" without a trailing comma.
    const char *sep = "";
    bool any = false;
    for (s32 row = 0; row < PORT_MP_CHEAT_ROWS; row++) {
        if (!portMpCheatSetting(row)) continue;
        printf("%s %s", sep, sMatchCheats[row].name);
        sep = ",";
        any = true;
    }
    printf("%s\n", any ? "" : " none");
    fflush(stdout);
}

static bool lvFullyDead(const player *p) {
    // All three conditions have to hold, so a player whose death animation has ended still counts
    // as dying until the other two are met. The point and lives rules use this to hold back the
    // match end.
    return p->redbloodfinished && p->deathanimfinished && p->colourfadetimemax60 < 0.0f;
}

static bool lvDying(const player *p) { return p->jarndead && !lvFullyDead(p); }

static void lvTimeLimit(s32 oldTicks, s32 newTicks, s32 players) {
    // Tests for crossing the mark, not for equality, because one tick can add several clock ticks.
    // With a limit of 36000 the mark is 32400, and a step from 32399 to 32402 still shows the
    // message, once. A clock of 0 cannot cross it, and a limit of one minute or less gives no
    // message.
    if (oldTicks < g_MpTime - LV_ONE_MINUTE_TICKS && g_MpTime - LV_ONE_MINUTE_TICKS <= newTicks) {
        for (s32 i = 0; i < players; i++) {
            // The message goes to the current player, so each one is selected in turn; the last
            // stays selected afterwards.
            set_cur_player(i);
            hudmsgBottomShow("One minute left");
        }
    }
    // The sound handle doubles as the "already started" mark: the countdown starts only while it
    // is null.
    if (newTicks >= g_MpTime - LV_COUNTDOWN_TICKS && !g_MpSoundStateRelated && !g_LvlControlsLocked)
        sndPlaySfx(g_sfxBankPtr, LV_COUNTDOWN_SOUND, &g_MpSoundStateRelated);
    // Locking the controls cuts the countdown short. This is why the time limit is checked even
    // when the clock stands still.
    if (g_LvlControlsLocked && g_MpSoundStateRelated && sndGetPlayingState(g_MpSoundStateRelated))
        sndDeactivate(g_MpSoundStateRelated);
    if (oldTicks < g_MpTime && g_MpTime <= newTicks) mpCalculateAwards(0);
}

static void lvPointLimit(s32 players) {
    s32 reached = 0, dying = 0;
    for (s32 i = 0; i < players; i++) {
        if (get_points_for_mp_player(i) >= g_MpPoint) reached++;
        // Counts anyone's unfinished death, not just that of the player who reached the limit.
        if (lvDying(playerGetRecord(i))) dying++;
    }
    if (!reached) return;
    // The end waits for a death in progress to finish.
    if (dying) {
        // The awards are not worked out yet; the check comes round again on the next ticking frame
        // and finishes once nobody is dying.
        mpwatchSetStopPlayFlag();
    } else {
        mpCalculateAwards(0);
    }
}

static void lvLivesRule(s32 players) {
    s32 lives = portMpLives();
    s32 eliminated = 0, fullyDead = 0, alive = 0;
    bool out[MAX_PLAYER_COUNT] = {};
    // Counted before the loop below, so players who go out on the same tick share a place: if two
    // of four do, both get 1 + 2 = 3.
    for (s32 i = 0; i < players; i++) alive += !playerGetRecord(i)->jarndead;
    for (s32 i = 0; i < players; i++) {
        s32 deaths = 0;
        // Adds up what every player, including player i, has scored against player i, so
        // self-inflicted deaths cost a life too.
        for (s32 j = 0; j < players; j++) deaths += g_playerPlayerData[j].kill_counts[i];
        if (deaths < lives) continue;
        out[i] = true;
        // 0 means no place given yet. The test keeps the first place recorded, as this code runs
        // again on later ticks when more players may have died.
        if (g_playerPlayerData[i].order_out_in_sefa == 0) g_playerPlayerData[i].order_out_in_sefa = 1 + alive;
        eliminated++;
        fullyDead += lvFullyDead(playerGetRecord(i));
    }
    if (portMpTeamsOn()) {
        bool teamIn[2] = {false, false};
        for (s32 i = 0; i < players; i++) {
            // The lowest bit picks one of two sides, and one player with lives left keeps a side
            // in.
            if (!out[i]) teamIn[portMpTeamOf(i) & 1] = true;
        }
        if (teamIn[0] && teamIn[1]) return;
        // Waits until every eliminated player's death has played out; until then play is only
        // flagged to stop.
        if (fullyDead == eliminated) {
            mpCalculateAwards(0);
        } else {
            mpwatchSetStopPlayFlag();
        }
        return;
    }
    // One player may remain. With four players, three fully dead ends the match, while three
    // eliminated with one still dying only sets the stop flag.
    if (fullyDead >= players - 1) {
        mpCalculateAwards(0);
    } else if (eliminated >= players - 1) {
        mpwatchSetStopPlayFlag();
    }
}

static void lvMatchEndRules(s32 players) {
    s32 oldTicks = g_LvlMatchTicks;
    // The match counter is still at its old value here; lvlTick adds the clock after this call.
    // Moving that addition earlier would make the crossing tests in lvTimeLimit look one step too
    // far ahead.
    s32 newTicks = oldTicks + g_ClockTimer;
    if (get_mission_state() == LV_MISSION_STATE_DEATH) {
        s32 dead = 0, finished = 0;
        for (s32 i = 0; i < players; i++) {
            player *p = playerGetRecord(i);
            if (!p->jarndead) continue;
            dead++;
            finished += p->redbloodfinished != 0;
        }
        // Leaves the death state only when every dead player has finished the blood effect, and
        // only if someone is dead at all.
        if (dead > 0 && finished == dead) set_missionstate(LV_MISSION_STATE_NORMAL);
    }
    if (g_MpTime > 0) lvTimeLimit(oldTicks, newTicks, players);
    // Points and lives are skipped on a stopped clock, unlike the time limit above, which still
    // has to silence its countdown.
    if (g_MpPoint > 0 && g_ClockTimer != 0) lvPointLimit(players);
    if (portMpLives() > 0 && g_ClockTimer != 0) lvLivesRule(players);
}

void lvlTick(void) {
    s32 stage = lvlGetCurrentStageToLoad();
    s32 players = getPlayerCount();
    // 1.
    tlbmanageResetCurrentEntriesCount();
    g_PortTickSerial++;

    // 2. The clocks stand still while locked or paused.
    bool stopped = g_LvlControlsLocked || checkGamePaused();
    if (stopped) {
        g_ClockTimer = 0;
        g_GlobalTimerDelta = 0.0f;
    } else {
        g_ClockTimer = speedgraphframes;
        // A running game can still have a frame of 0 ticks; the deferred sound work waits for one
        // in which time passes.
        if (g_ClockTimer > 0) {
            g_GlobalTickCount++;
            sndFlushDeferredVolumes();
            portSndPanTick();
        }
        g_GlobalTimer += g_ClockTimer;
        g_GlobalTimerDelta = portTickDelta;
        // 3. The first ticking frame of a stage turns the cheats on.
        if (stage != LEVEL_FRONT_END && g_LvlMatchTicks == 0 && g_ClockTimer > 0 &&
            (g_AppendCheatSinglePlayer || players > 1))
            lvFirstTickCheats(players);
    }

    // 4. The match end rules run while locked too (with a clock of 0).
    if (players > 1 && stage != LEVEL_FRONT_END) lvMatchEndRules(players);

    // 5.
    g_LvlMatchTicks += g_ClockTimer;
    // Both floats below are in seconds: 5400 ticks give 90.0. They differ in the counter they come
    // from, not in the unit.
    g_LvlMatchTickTotal += g_ClockTimer;
    g_CurrentMultiPlayerSec = (f32)g_LvlMatchTicks / (f32)LV_TICKS_PER_SECOND;
    g_CurrentMultiPlayerMin = (f32)g_LvlMatchTickTotal / (f32)LV_TICKS_PER_SECOND;

    // 6.
    viSetUseZBuf(1);

    // The clocks and counters above run for the menus too, but nothing of the world does.
    if (stage == LEVEL_FRONT_END) {
        // 7.
        cheatButtonSampleInput();
        menu_init();
        langTick();
        lvlDebugTick(true);
        return;
    }
    // 8. The world's per-tick updates, in order.
    vtxstoreTick();
    lvlSetMultipliersForDifficulty();
    updateRoomStatusFlags();
    // Ticks replayed after a rollback leave the overlay alone, so its menu does not advance again
    // for ticks already shown.
    if (!portRollbackResimulating()) {
        portOverlaySetSoloMission(!portNetMatchActive());
        portOverlayMenuTick(1, 0);
    }
    lvlTickHarnesses();
    waterTexScrollTick();
    skyTick();
    bullet_sparks_update_all();
    update_bullet_casings();
    update_broken_windows();
    explosionUpdateFlyingParticles();
    chrpropTick();
    reset_all_music_slots();
    langTick();
    lvlDebugTick(false);
}

void lvlViewMoveTick(void) {
    player *p = g_CurrentPlayer;
    // The caller selects the player; with none selected there is nothing to move.
    if (!p) return;
    s32 pad = get_cur_playernum();
    cheatButtonSampleInput();
    s32 freeze = get_debug_freeze_processing(), mode = getDebugMode();
    if (freeze == LV_FREEZE_NORMAL) {
        // Outside the normal debug mode the stick still moves the player, but the buttons are
        // withheld because the debug controls use them.
        u16 buttons = mode == LV_DEBUG_MODE_NORMAL ? joyGetButtons(pad, LV_RAW_BUTTONS) : 0;
        jarnviewMovePlayerUpdateViewport(joyGetStickX(pad), joyGetStickY(pad), buttons);
        mpwatchMenuTick();
    } else if (freeze == LV_FREEZE_FREE_CAMERA) {
        // The free camera takes the stick, and the buttons in its own modes;
        // the player stands still. (The collision view of freeze mode 1 has
        // nothing to steer here.)
        bool buttons = mode == LV_DEBUG_MODE_CAMERA ||
                       (mode == LV_DEBUG_MODE_CAMERA_ALT && getDebugCameraSecondSetting() < 0);
        debugFreeCamera(joyGetStickX(pad), joyGetStickY(pad), buttons ? joyGetButtons(pad, LV_RAW_BUTTONS) : 0);
    }
    player_data *pd = &g_playerPlayerData[pad];
    if (p->prop) {
        // Measures on the ground plane only: moving 3 in x and 4 in z adds 5, and a change of
        // height adds nothing. Without a prop there is no position to measure.
        f32 dx = p->prop->pos.x - p->jarnprevpos.x;
        f32 dz = p->prop->pos.z - p->jarnprevpos.z;
        pd->distance_traveled = pd->distance_traveled + sqrtf(dx * dx + dz * dz);
    }
    s32 scen = get_scenario();
    if (scen == SCENARIO_BRAKK) {
        if (!jarninvIsAliveWithFlag()) {
            pd->have_token_or_zalvengun = 0;
        } else {
            // Run on every move step, so a carrier who switches to another weapon gets the token
            // back in hand 0.
            if (p->hands[0].weaponnum != ITEM_TOKEN) {
                currentPlayerEquipWeaponWrapper(0, ITEM_TOKEN);
                if (p->hands[0].weapon_action_state == LV_WEAPON_STATE_DRAWN)
                    p->hands[0].weapon_action_state = LV_WEAPON_STATE_READY;
            }
            pd->have_token_or_zalvengun = 1;
            // Counts carrying time in clock ticks, so a pause adds nothing.
            pd->flag_counter += g_ClockTimer;
        }
    } else if (scen == SCENARIO_OSTAK) {
        pd->have_token_or_zalvengun = jarninvHasZalvenGun();
    }
}

// The full-frame scissor in 10.2 fixed point.
static Gfx *lvFullScissor(Gfx *gdl) {
    // Two fraction bits mean four units per pixel: 320 by 240 becomes 0x500 and 0x3c0, packed as
    // 0x5003c0. The 12-bit mask keeps the width out of the command's other fields.
    u32 w = (u32)(s32)((f32)viGetX() * 4.0f) & 0xfff;
    u32 h = (u32)(s32)((f32)viGetY() * 4.0f) & 0xfff;
    return lvEmit(gdl, LV_CMD_SCISSOR, w << 12 | h);
}

// The vertical field of view of a view: widened for views taller than T rows.
static f32 lvViewFovY(const player *p) {
    s32 rows = portViewLayoutPlayers() == 1 ? LV_FOV_ROWS_ONE_VIEW : LV_FOV_ROWS_SPLIT;
    if (p->viewy <= rows) return p->fovy;
    // Scales the tangent of the half angle, not the angle, so an object keeps its height in rows
    // and the extra rows show more of the scene. A view of 440 rows against 220 turns 60 degrees
    // into about 98.2.
    return atanf(tanf(p->fovy * LV_HALF_DEG_TO_RAD) * (f32)p->viewy / (f32)rows) * LV_TWO_RAD_TO_DEG;
}

static Gfx *lvRenderPlayer(Gfx *gdl) {
    player *p = g_CurrentPlayer;
    // The view's size, position and angle are set for this player before the setup calls below, as
    // the previous player's values are still in place.
    viSetViewSize(p->viewx, p->viewy);
    viSetViewPosition(p->viewleft, p->viewtop);
    viSetFovY(lvViewFovY(p));
    viSetAspect(p->aspect);
    gdl = viClearZBufCurrentPlayer(gdl);
    gdl = viSetupCurrentPlayerView(gdl);
    s32 raster = get_debug_render_raster();
    if (raster == LV_RASTER_PLAYER) {
        gdl = jarnviewRenderDebugJarnView(gdl);
    } else if (raster == LV_RASTER_FREE_CAMERA) {
        gdl = applyDebugCameraMatrices(gdl);
    } else if (raster == LV_RASTER_COLLISION) {
        gdl = stanRenderDebugStanView(gdl);
    }
    gdl = viSetupScreensForNumPlayers(gdl);
    gdl = skyRender(gdl);

    // From here to the second prop tick the pass updates the game, not the picture. It therefore
    // has to run for every player, even one whose drawing is thrown away afterwards.
    bgRoomVisibilityRelated();
    portStartpadVisibilityUpdate();
    propsTick();
    chraiUpdateOnscreenPropCount();
    chrpropUpdateAutoaimTarget();
    chraiCheckUseHeldItems();

    // A use press that found nothing in reach reloads, unless the pad layer
    // spent the press as a B tap.
    if (jarn_pressed_reload_activate() && jarn_interact_object() == 1 && !portJoyPortUseNoReload()) {
        // Both hands are tried, so one press serves a pair of weapons.
        attempt_reload_item_in_hand(0);
        attempt_reload_item_in_hand(1);
    }
    portJoyPortPlayerTick();
    propsTickPlayer();

    gdl = bgLevelRender(gdl);
    gdl = lvlDebugOverlays(gdl);
    gdl = lvlStanShowTiles(gdl);
    // Set in every view, so the flag drops again once the debug mode changes.
    setanimationdebugflag(getDebugMode() == LV_DEBUG_MODE_ANIMVIEW);
    gdl = weaponRenderTracers(gdl);
    gdl = bullet_sparks_render_all(gdl, 1);
    gdl = glassRenderShards(gdl);
    gdl = explosionRenderFlyingParticles(gdl);
    lvlRenderHarnesses();
    // Tops up ammunition once per view drawn, for the current player only.
    if (cheatIsActive(CHEAT_INFINITE_AMMO)) set_max_ammo_for_cur_player();

    // The renderer sorts and draws the deferred translucent triangles here.
    gdl = lvEmit(gdl, LV_CMD_WORLD_DONE, 0);
    // The interface is drawn only in the player view; the other raster modes get the empty pass
    // instead.
    gdl = get_debug_render_raster() == LV_RASTER_PLAYER ? maybe_mp_interface(gdl) : jarnviewRenderEmptyPass(gdl);
    return mp_watch_menu_display(gdl);
}

Gfx *lvlRender(Gfx *gdl) {
    // 1. The frame head.
    gdl = lvEmit(gdl, LV_CMD_SEGMENT_0, 0);
    // Segment 0 has base 0, so its offsets are used as they are; segment 1 points at the font list
    // for this frame.
    gdl = lvEmit(gdl, LV_CMD_SEGMENT_1, lvAddr(ptr_font_DL));
    gdl = lvEmit(gdl, LV_CMD_CALL_LIST, lvAddr(dlFastPipelineSetup));
    gdl = lvEmit(gdl, LV_CMD_CALL_LIST, lvAddr(dlZBufferGeometry));

    if (lvlGetCurrentStageToLoad() == LEVEL_FRONT_END) {
        // 2.
        gdl = viClearZBufCurrentPlayer(gdl);
        gdl = viSetupCurrentPlayerView(gdl);
        gdl = lvFullScissor(gdl);
        gdl = menu_jump_constructor_handler(gdl);
        // Sets the full scissor again, so whatever area the menu limited drawing to does not carry
        // over.
        return lvFullScissor(gdl);
    }

    // 3. Clip ratio 2.
    gdl = lvEmit(gdl, LV_CMD_CLIP_RATIO_NX, LV_CLIP_RATIO);
    gdl = lvEmit(gdl, LV_CMD_CLIP_RATIO_NY, LV_CLIP_RATIO);
    gdl = lvEmit(gdl, LV_CMD_CLIP_RATIO_PX, LV_CLIP_RATIO_NEG);
    gdl = lvEmit(gdl, LV_CMD_CLIP_RATIO_PY, LV_CLIP_RATIO_NEG);
    s32 players = getPlayerCount();

    // 4. Each player's view; a view this machine does not show is wound back
    // (its props were still ticked).
    Gfx *keep = gdl;
    for (s32 i = 0; i < players; i++) {
        // Players come in shuffled order, so n, not the loop counter, is the player number for
        // both the selection and the visibility test.
        s32 n = get_nth_player_from_shuffled(i);
        set_cur_player(n);
        gdl = lvRenderPlayer(gdl);
        if (portViewShowsPlayer(n)) {
            keep = gdl;
        } else {
            // Going back to the end of the last visible view lets the next commands overwrite the
            // hidden one. With players 0, 1 and 2 in turn and 1 hidden, the commands of 2 directly
            // follow those of 0.
            gdl = keep;
        }
    }
    // 5.
    return lvFullScissor(gdl);
}
