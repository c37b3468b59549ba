// The level module: the stage table, module state, and the order in which a
// stage comes up and goes away.
#include "game/level/lvl.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/chr/chr.h"
#include "game/core/dyn.h"
#include "boss.h"
#include "game/files/file.h"
#include "game/files/rom.h"
#include "game/level/bg.h"
#include "game/level/lvl_internal.h"
#include "game/level/glass.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/model/image.h"
#include "game/model/model.h"
#include "game/model/modelhit.h"
#include "game/player/cheat.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "game/prop/setup.h"
#include "game/core/viewport.h"
#include "mema.h"
#include "memp.h"
#include "port_env.h"
#include "port_gfx_game.h"
#include "port_hwpace.h"
#include "port_mem.h"
#include "port_settings.h"
#include "romdata.h"
#include "snd.h"
#include "token.h"

#include <stdio.h>
#include <string.h>

#define LV_FONT_DL_BYTES 192
#define LV_CHEAT_COUNTDOWN 60
#define LV_SPAWNWEP_COUNTDOWN 120
#define LV_MUSIC_FULL_VOLUME 0x7fff

// The stage numbers have gaps (9, then 20, then 22), so a row is found by searching for its
// levelID, not by indexing. Several stages share the same pair of files, for example 45, 46 and
// 48.
const levelentry levelinfotable[LEVELINFO_ROWS] = {
    {9, "bg/bg_tlv_all_p.seg", "Tbg_tlv_all_p_stanZ", 0.5393143f, 1.0f, 23.14815f},
    {20, "bg/bg_silo_all_p.seg", "Tbg_silo_all_p_stanZ", 0.47256f, 1.0f, 29.069f},
    {22, "bg/bg_stat_all_p.seg", "Tbg_stat_all_p_stanZ", 0.1072029f, 1.0f, 0.0801f},
    {23, "bg/bg_arec_all_p.seg", "Tbg_arec_all_p_stanZ", 0.4988657f, 1.0f, 80.64516f},
    {24, "bg/bg_arch_all_p.seg", "Tbg_arch_all_p_stanZ", 0.5067858f, 1.0f, 54.34782f},
    {25, "bg/bg_tra_all_p.seg", "Tbg_tra_all_p_stanZ", 0.1501971f, 1.0f, 19.53125f},
    {26, "bg/bg_dest_all_p.seg", "Tbg_dest_all_p_stanZ", 0.4475743f, 1.0f, 36.76471f},
    {27, "bg/bg_tlvb_all_p.seg", "Tbg_tlvb_all_p_stanZ", 0.5393143f, 1.0f, 23.14815f},
    {28, "bg/bg_azt_all_p.seg", "Tbg_azt_all_p_stanZ", 0.3530057f, 1.0f, 52.08333f},
    {29, "bg/bg_dolm_all_p.seg", "Tbg_dolm_all_p_stanZ", 0.34188f, 1.0f, 42.37288f},
    {30, "bg/bg_depo_all_p.seg", "Tbg_depo_all_p_stanZ", 0.2184789f, 1.0f, 17.60563f},
    {31, "bg/bg_ref_all_p.seg", "Tbg_ref_all_p_stanZ", 0.9428571f, 1.0f, 37.87879f},
    {32, "bg/bg_cryp_all_p.seg", "Tbg_cryp_all_p_stanZ", 0.25608f, 1.0f, 23.58491f},
    {33, "bg/bg_dam_all_p.seg", "Tbg_dam_all_p_stanZ", 0.23364f, 0.2f, 100.0f},
    {34, "bg/bg_ark_all_p.seg", "Tbg_ark_all_p_stanZ", 1.20648f, 1.0f, 64.10256f},
    {35, "bg/bg_run_all_p.seg", "Tbg_run_all_p_stanZ", 0.08957143f, 1.0f, 4.553734f},
    {36, "bg/bg_tlvx_all_p.seg", "Tbg_tlvx_all_p_stanZ", 0.4544571f, 0.2f, 22.60398f},
    {37, "bg/bg_jun_all_p.seg", "Tbg_jun_all_p_stanZ", 0.09466285f, 1.0f, 6.684492f},
    {38, "bg/bg_dish_all_p.seg", "Tbg_dish_all_p_stanZ", 0.4714286f, 1.0f, 147.0588f},
    {39, "bg/bg_cave_all_p.seg", "Tbg_cave_all_p_stanZ", 0.2682429f, 1.0f, 13.44086f},
    {40, "bg/bg_cat_all_p.seg", "Tbg_cat_all_p_stanZ", 0.7685229f, 1.0f, 38.46154f},
    {41, "bg/bg_crad_all_p.seg", "Tbg_crad_all_p_stanZ", 0.2357143f, 1.0f, 43.10345f},
    {42, "bg/bg_sho_all_p.seg", "Tbg_sho_all_p_stanZ", 0.528f, 1.0f, 21.18644f},
    {43, "bg/bg_tlvx_all_p.seg", "Tbg_tlvx_all_p_stanZ", 0.4544571f, 0.2f, 22.60398f},
    {44, "bg/bg_eld_all_p.seg", "Tbg_eld_all_p_stanZ", 0.9428571f, 1.0f, 10.12346f},
    {45, "bg/bg_ame_all_p.seg", "Tbg_ame_all_p_stanZ", 0.66f, 1.0f, 37.87879f},
    {46, "bg/bg_ame_all_p.seg", "Tbg_ame_all_p_stanZ", 0.66f, 1.0f, 37.87879f},
    {47, "bg/bg_lue_all_p.seg", "Tbg_lue_all_p_stanZ", 0.9428571f, 1.0f, 10.12346f},
    {48, "bg/bg_ame_all_p.seg", "Tbg_ame_all_p_stanZ", 0.66f, 1.0f, 37.87879f},
    {49, "bg/bg_rit_all_p.seg", "Tbg_rit_all_p_stanZ", 0.9428571f, 1.0f, 10.12346f},
    {50, "bg/bg_oat_all_p.seg", "Tbg_oat_all_p_stanZ", 0.1414286f, 1.0f, 10.12346f},
    {51, "bg/bg_ear_all_p.seg", "Tbg_ear_all_p_stanZ", 0.9428571f, 1.0f, 10.12346f},
    {52, "bg/bg_wix_all_p.seg", "Tbg_wix_all_p_stanZ", 0.9428571f, 1.0f, 10.12346f},
    {53, "bg/bg_lip_all_p.seg", "Tbg_lip_all_p_stanZ", 0.9428571f, 1.0f, 10.12346f},
    {54, "bg/bg_len_all_p.seg", "Tbg_len_all_p_stanZ", 0.09466285f, 1.0f, 6.684492f},
    {55, "bg/bg_wax_all_p.seg", "Tbg_wax_all_p_stanZ", 0.9428571f, 1.0f, 10.12346f},
    {56, "bg/bg_pam_all_p.seg", "Tbg_pam_all_p_stanZ", 0.9428571f, 1.0f, 10.12346f},
    {57, "bg/bgx.seg", "TbgxZ", 0.9428571f, 1.0f, 1.0f},
};

s32 g_ClockTimer;
f32 g_GlobalTimerDelta;
s32 g_GlobalTickCount;
s32 g_GlobalTimer;
// Unlike the clock and the counters above it, this is not reset by lvlStageLoad.
s32 g_PortTickSerial;
s32 g_MpTime;
s32 g_MpPoint;
s32 g_PortCheatCountdown;
s32 g_PortSpawnWepCountdown;
// These factors start neutral and are overwritten together by lvlSetMultipliersForDifficulty;
// between its calls they keep their last values, also across stage loads.
f32 g_AiHealthModifier = 1.0f, g_AiDamageModifier = 1.0f, g_AiAccuracyModifier = 1.0f, g_AiReactionSpeed = 1.0f;
f32 g_SpExplosionDamageMult = 1.0f, g_AutogunDamageScalar = 1.0f, g_AutogunPendingDamageTick = 1.0f;
f32 g_SoloAmmoMultiplier = 1.0f;
f32 g_ObjTimerDifficultyFactor = 1.0f, g_CameraDamageDifficultyFactor = 1.0f, g_ObjDamageDifficultyFactor = 1.0f;
f32 difficulty = 1.0f;
u8 *ptr_font_DL;

// Shared with the drivers (lvl_drivers.cpp).
s32 g_LvlControlsLocked;
s32 g_LvlMatchTicks;
s32 g_LvlMatchTickTotal;
f32 g_CurrentMultiPlayerSec;
f32 g_CurrentMultiPlayerMin;
ALSoundState *g_MpSoundStateRelated;

static s32 lv_c_debug;
// Stays -1 until a stage is given. After a load it still names the running stage, which
// lvlUnloadStageTextData relies on.
static s32 sStageToLoad = -1;
static s32 sSelectedDifficulty;
static s32 sDrawWorld = 1;

const levelentry *lvlGetLevelEntry(s32 stage) {
    for (const levelentry &row : levelinfotable) {
        if (row.levelID == stage) return &row;
    }
    // An unknown stage gets the first row instead of null, so callers may use the result unchecked
    // but can't tell from the pointer that the lookup failed.
    return &levelinfotable[0];
}

// Meant for a single call at start-up: each call takes another block from the permanent bank and
// points ptr_font_DL at it.
void lvInit(void) {
    debTryAdd(&lv_c_debug, "lv_c_debug");
    lv_c_debug = 1;
    ptr_font_DL = (u8 *)mempAllocBytesInBank(LV_FONT_DL_BYTES, MEMPOOL_PERMANENT);
    romCopy(ptr_font_DL, _fontdlSegmentRomStart, LV_FONT_DL_BYTES);
}

s32 lvlGetCurrentStageToLoad(void) { return sStageToLoad; }
// Changes the number only and loads nothing. The getter and the stage unload see the new value.
void lvlTestSetStageToLoad(s32 stage) { sStageToLoad = stage; }
s32 lvlGetSelectedDifficulty(void) { return sSelectedDifficulty; }
// Only stores the choice; the factors change when lvlSetMultipliersForDifficulty next runs.
void lvlSetSelectedDifficulty(s32 d) { sSelectedDifficulty = d; }
s32 lvlGetControlsLockedFlag(void) { return g_LvlControlsLocked; }
void lvlSetControlsLockedFlag(s32 flag) { g_LvlControlsLocked = flag; }
s32 lvlGetDrawWorldFlag(void) { return sDrawWorld; }
void lvlSetDrawWorldFlag(s32 flag) { sDrawWorld = flag; }
f32 lvlGetCurrentMultiPlayerSec(void) { return g_CurrentMultiPlayerSec; }
f32 lvlGetCurrentMultiPlayerMin(void) { return g_CurrentMultiPlayerMin; }

// Picks one row by difficulty and copies it to the globals. On difficulty 0 it reads the current
// player's health and armour, so a player must be selected, and the factors follow later changes
// in health only when it runs again.
void lvlSetMultipliersForDifficulty(void) {
    // Agent's damage and explosion factors follow the player's health plus
    // armour: weaker players get gentler enemies.
    f32 d = 0.5f, e = 0.25f;
    s32 diff = sSelectedDifficulty;
    if (diff == 0) {
        f32 s = currentPlayerGetHealth() + currentPlayerGetArmor();
        if (s <= 0.125f) {
            d = 0.25f;
            e = 0.125f;
        } else if (s <= 0.6f) {
            // Blends from half strength at 0.125 to full strength at 0.6, so there is no jump at
            // either end. A sum of 0.3625 gives f = 0.75, hence damage 0.375 and explosion 0.1875.
            // Above 0.6 the starting values 0.5 and 0.25 stand.
            f32 f = (s - 0.125f) * 0.5f / 0.475f + 0.5f;
            d = 0.5f * f;
            e = 0.25f * f;
        }
    }
    struct Row {
        f32 health, damage, accuracy, reaction, explosion, ammo, objects, weight;
    };
    // Indexed by difficulty, with columns in the order of Row's fields. Only the first row uses
    // the computed d and e; the last two rows differ only in weight.
    const Row rows[4] = {
        {2.0f, d, 0.6f, 0.2f, e, 2.0f, 2.0f, 1.5f},
        {1.0f, 0.75f, 0.75f, 0.5f, 0.75f, 1.5f, 1.0f, 0.75f},
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.2f},
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    // A difficulty outside the table leaves the factors of the previous call in force.
    if (diff < 0 || diff > 3) return;
    const Row &r = rows[diff];
    g_AiHealthModifier = r.health;
    g_AiDamageModifier = r.damage;
    g_AiAccuracyModifier = r.accuracy;
    g_AiReactionSpeed = r.reaction;
    g_SpExplosionDamageMult = r.explosion;
    // One damage column feeds the guards' factor and both autogun factors; the objects column
    // likewise feeds three globals. Tuning a single one of them needs a column of its own.
    g_AutogunDamageScalar = r.damage;
    g_AutogunPendingDamageTick = r.damage;
    g_SoloAmmoMultiplier = r.ammo;
    g_ObjTimerDifficultyFactor = r.objects;
    g_CameraDamageDifficultyFactor = r.objects;
    g_ObjDamageDifficultyFactor = r.objects;
    difficulty = r.weight;
}

static void lvlResetPlayerData(s32 players) {
    playerResetStageData(players);
    // With one player the limits are not read, so g_MpTime and g_MpPoint keep whatever they held
    // before.
    if (players > 1) {
        g_MpTime = get_mp_timelimit();
        g_MpPoint = get_mp_pointlimit();
        copy_aim_settings_to_playerdata();
    }
}

static void lvlSetUpPlayers(void) {
    for (s32 i = 0; i < getPlayerCount(); i++) {
        // The set-up calls below take no player argument and work on the current player, so the
        // selection has to come first in each round.
        set_cur_player(i);
        reinit_gunheld_totaltime();
        init_player_JARNdata_stats();
        init_player_JARNdata();
        jarnviewLoadSetupIntroSection();
        jarnviewPlayerBeginLife();
        sets_a_bunch_of_JARNdata_values_to_default();
        disableOnscreenCheatText();
    }
    // Leaves the first player selected, whatever the player count.
    set_cur_player(0);
}

// Runs straight through without an early return: the front end skips the world and player steps
// but shares the rest. The order matters, as later steps use the flags, counters and pools that
// earlier ones set up.
void lvlStageLoad(s32 stage) {
    // 1.
    g_PortCheatCountdown = LV_CHEAT_COUNTDOWN;
    g_PortSpawnWepCountdown = LV_SPAWNWEP_COUNTDOWN;
    // Stored before any loading, so code called during the load can already ask for the stage. It
    // also overwrites the old stage number, so the old stage must be unloaded beforehand.
    sStageToLoad = stage;

    // 2. The debug position readout.
    const char *debugPos = portEnvGet("QV_DEBUGPOS");
    // Unset, empty or anything starting with 0 counts as off. The flag is only raised here; a
    // later load without the variable doesn't lower it.
    if (debugPos && debugPos[0] && debugPos[0] != '0') set_debug_testingmanpos_flag(1);

    // 3. Enemy rockets from QV_CHEATS (its other words are read later).
    const char *cheats = portEnvGet("QV_CHEATS");
    if (cheats && cheats[0] && lvlTextHasWord(cheats, "rockets")) {
        // Raises the two flags that step 8 tests, so this has to stay ahead of it.
        g_CheatActivated[CHEAT_ENEMY_ROCKETS] = 1;
        g_AppendCheatSinglePlayer = 1;
        cheatButtonHandleCheatsTurnedOn(CHEAT_ENEMY_ROCKETS);
    }

    // 4. Module state; the never-reset match tick total keeps its value.
    sDrawWorld = 1;
    lvlDebugStageReset();
    g_LvlControlsLocked = 0;
    // Starts at one tick, not zero. Together with the match tick count of 0 set below, this is the
    // state that step 8 checks for before it applies the cheat.
    g_ClockTimer = 1;
    g_GlobalTimerDelta = 1.0f;
    g_GlobalTickCount = 0;
    g_GlobalTimer = 0;
    g_LvlMatchTicks = 0;
    g_CurrentMultiPlayerSec = 0.0f;
    // Only forgets the handle. Stopping the sound is the job of lvlUnloadStageTextData, which
    // needs the handle still in place.
    g_MpSoundStateRelated = nullptr;

    // 5. Audio.
    sndSetScalerApplyVolumeAllSfxSlot(1.0f);
    musicTrack1ApplySeqpVol(LV_MUSIC_FULL_VOLUME);
    musicTrack2ApplySeqpVol(LV_MUSIC_FULL_VOLUME);
    musicTrack3ApplySeqpVol(LV_MUSIC_FULL_VOLUME);
    clear_all_music_slots();

    // 6. Models, textures, sparks, fonts.
    modelmgrSetLevelResetting(1);
    // Comes before texReset, the same order lvlTestPrepareStage uses.
    set_mt_tex_alloc();
    texReset();
    bullet_sparks_reset_all();
    load_font_tables();

    if (stage == LEVEL_FRONT_END) {
        // 7. The front end skips the world and the players.
        init_menus_or_reset();
    } else {
        // 8. Guards created below already carry the enemy rockets.
        g_NewCheatUnlocked = 0;
        if (g_LvlMatchTicks == 0 && g_ClockTimer > 0 && g_AppendCheatSinglePlayer) {
            for (s32 id = 1; id <= CHEAT_ID_LAST; id++) {
                // Among the activated cheats, only those that cheatIsEnemyRockets accepts are
                // turned on here; the others are passed over.
                if (g_CheatActivated[id] && cheatIsEnemyRockets(id)) cheatButtonTurnOnCheatForPlayers(id);
            }
        }
        // 9. The world.
        load_bg_file(stage);
        init_watch_at_start_of_stage();
        portMpStatsStageStart();
        portMpWeaponRoll();
        set_missionstate_for_stage(stage);
        // 10. The players' persistent records.
        lvlResetPlayerData(getPlayerCount());
    }

    // 11. Objectives, stores, tables, the setup file and effect pools.
    something_with_stage_objectives();
    mpwatchUnpauseGame();
    vtxstoreInit();
    initModelHitEntryFreeList();
    modelmgrResetSlotCounts();
    init_load_objpos_table();
    reinit_between_menus();
    init_sound_effects_registers();
    init_guards();
    bodiesReset(stage);
    proplvreset2(stage);
    alloc_explosion_smoke_casing_scorch_impact_buffers();
    alloc_shattered_window_pieces();
    texScrollReset();
    initCheatTextBuffer();

    if (stage == LEVEL_FRONT_END) {
        // 12.
        disableOnscreenCheatText();
    } else {
        // 13. Paths, cartridges, then the players one after another.
        init_path_table_links();
        init_ejected_cartridges();
        // Has to follow step 11, because each player's start loads the intro section of the setup.
        lvlSetUpPlayers();
    }

    // 14. The load is done: the pacing model hears of it last.
    modelmgrSetLevelResetting(0);
    zbufDeallocate();
    viSetVideoMode(1);
    // Already cleared in step 4; doing it again drops a lock that a step in between may have set.
    g_LvlControlsLocked = 0;
    portPartCacheStageLoaded(stage);
    portVehicleCarryReset();
    portHwLoadStageLoaded();
}

// Has to run while sStageToLoad still names the stage being left, since the text bank and the
// object cleanup are chosen by it.
void lvlUnloadStageTextData(void) {
    // Null is tested first, so the sound library is asked only about a handle that exists.
    if (g_MpSoundStateRelated && sndGetPlayingState(g_MpSoundStateRelated)) sndDeactivate(g_MpSoundStateRelated);
    // The front end has no stage text bank to clear and no favourite weapons to work out.
    if (sStageToLoad != LEVEL_FRONT_END) {
        langClearBank(langGetLangBankIndexFromStagenum(sStageToLoad));
        set_favorite_weapon_for_every_player();
    }
    cheatDisableAllCheats();
    cleanupGuardData();
    cleanupObjectSounds();
    cleanupExplosions();
    cleanup_window_pieces();
    cleanupAlarms();
    cleanupObjects(sStageToLoad);
    cleanupObjectives();
    cleanupSFXRelated();
    cleanupplayersoundrelated();
    set_missionstate(0);
    portMusicKillAll();
    s32 withVoice = 0;
    // Comes after the separate cleanups, so the count it reports covers the sounds that they left
    // alive. The second number is written through the pointer.
    s32 killed = portSndKillAllSfx(&withVoice);
    fprintf(stderr, "qv: snd: stage unload - %d live sfx state(s) killed (%d with a voice)\n", killed, withVoice);
    fflush(stderr);
    cleanup_rooms();
}

// Sets up memory and players in the manner of a stage start, but loads no background, setup file
// or guards. Tests that need those must add them.
void lvlTestPrepareStage(s32 players) {
    uint32_t size = 0;
    void *arena = portGetMempArena(&size);
    // The options have to be in place before mempCheckMemflagTokens runs on the arena.
    tokenSetString("-ml0 -me0 -mgfx100 -mvtx50 -mt700 -ma400");
    mempCheckMemflagTokens(arena, size);
    // As a stage begin does it: what the last stage loaded into the bank is
    // forgotten and the stage heap is taken afresh, so no cache or heap of
    // an earlier test writes over this stage's records.
    mempResetBank(MEMPOOL_STAGE);
    obBlankResourcesLoadedInBank(MEMPOOL_STAGE);
    // The model slots lay in that bank (or in an earlier test's own arena).
    modelmgrResetSlotCounts();
    // So did the z buffer, the texture pool and the setup's link lists: a
    // draw, a texture load or a switch's use would otherwise reach into
    // whatever this stage puts there now. (A stage load forgets the links in
    // its object reset and again in the setup load.)
    zbufDeallocate();
    // Taken only after the stage bank was reset, otherwise the reset would hand the same memory
    // out again. The one byte count serves both calls, so the heap covers exactly the block it was
    // given.
    const u32 heap = bossStageHeapBytes();
    memaReset(mempAllocBytesInBank(heap, MEMPOOL_STAGE), heap);
    set_mt_tex_alloc();
    texReset();
    setupForgetLinks();
    reset_play_data_ptrs();
    init_player_data_ptrs_construct_viewports(players);
    // The views as the first tick's camera-mode step lays them out.
    for (s32 n = 0; players > 0 && n < players; n++) {
        set_cur_player(n);
        jarnviewApplyLayout();
    }
    set_cur_player(0);
    dynInitMemory();
}
