// The game files and textures of the test cartridge: one row per file, one
// function per asset. The ROM file table lists the rows in this order, which
// is also their order in the image.
#include "testcart_consoles.h"
#include "testcart_tank.h"
#include "testcart_mechmodels.h"
#include "testcart.h"
#include "testcart_textures.h"
#include "testcart_bgx.h"
#include "testcart_envrooms.h"
#include "testcart_levels.h"
#include "testcart_arena.h"
#include "testcart_duel.h"
#include "testcart_models.h"
#include "testcart_watch.h"
#include "testcart_wallet.h"
#include "testcart_guns.h"
#include "testcart_chrmodels.h"
#include "testcart_homecomputer.h"

#include "game/homecomputer/hc_files.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- text banks ----
// Slot texts are kept in static storage: a bank is built from pointers.

#define TC_BANK_SLOTS_MAX 320
static void tcBankNumbered(TcBytes &out, const char *prefix, int slots, int emptyEvery,
                           bool (*kept)(int slot) = nullptr) {
    static char texts[4][TC_BANK_SLOTS_MAX][48];
    static int next;
    char (*t)[48] = texts[next++ & 3];
    std::vector<const char *> v;
    for (int i = 0; i < slots && i < TC_BANK_SLOTS_MAX; i++) {
        snprintf(t[i], sizeof t[i], "%s %d\n", prefix, i);
        const bool empty = emptyEvery && i % emptyEvery == emptyEvery - 1 && !(kept && kept(i));
        v.push_back(empty ? nullptr : t[i]);
    }
    out = tcTextBank(v);
}

// The watch-menu options: 64 slots with texts at 0-60; slots 24, 34 and 35
// are the ones the port relabels on load, so the bank carries other texts
// there. Slots 36-60 name the watch's status, abort, volume and briefing
// words by their role.
#define TC_OPTIONS_SLOTS 64
#define TC_OPTIONS_TEXTS 61
static void tcLoptionsE(TcBytes &out) {
    std::vector<const char *> v(TC_OPTIONS_SLOTS, nullptr);
    static const struct {
        int slot;
        const char *text;
    } known[] = {
        {0, "CONTROL\n"},     {1, "OPTIONS\n"},   {2, "BRIEFING\n"},   {3, "INVENTORY\n"},  {4, "MUSIC\n"},
        {5, "SOUND\n"},       {6, "LOOK UP\n"},   {7, "AUTO AIM\n"},   {24, "LOOK AHEAD\n"}, {34, "SCREEN\n"},
        {35, "RATIO\n"},      {36, "ABORT:\n"},   {37, "CONFIRM\n"},   {38, "CANCEL\n"},     {39, "END\n"},
        {40, "COMPLETE\n"},   {41, "INCOMPLETE\n"}, {43, "v1.0\n"},    {53, "MUSIC\n"},      {54, "EFFECTS\n"},
        {55, "FAILED\n"},     {56, "BACKGROUND\n"}, {57, "AGENT ONE\n"}, {58, "AGENT TWO\n"}, {59, "AGENT THREE\n"},
        {60, "OBJECTIVES\n"},
    };
    for (const auto &k : known) v[(size_t)k.slot] = k.text;
    for (size_t i = 0; i < TC_OPTIONS_TEXTS; i++) {
        if (!v[i]) v[i] = "option\n";
    }
    out = tcTextBank(v);
}

// Japanese banks: two-byte codes (first byte with its top bit set).
static void tcBankJapanese(TcBytes &out, int slots) {
    static const char kana[] = "\x82\xA0\x82\xA2\x82\xA4\n";
    std::vector<const char *> v((size_t)slots, kana);
    out = tcTextBank(v);
}

static void tcLoptionsJ(TcBytes &out) { tcBankJapanese(out, 40); }
static void tcLgunE(TcBytes &out) { tcBankNumbered(out, "WEAPON", 223, 0); }
static void tcLgunJ(TcBytes &out) { tcBankJapanese(out, 90); }
// The front end's texts are never empty: slots 7-44 (legal page,
// difficulties, the folder menus' questions and labels, the solo headings,
// difficulty names and K42 sliders), 91-119 (briefing and result pages, the
// cheat states, the cheat-mode solo label, the no-controllers screen),
// 120-153 (the mission titles and labels) and 265-276 (Japanese row
// numbers, best and target times, the new-cheat notice).
static bool tcTitleSlotKept(int slot) {
    return (slot >= 7 && slot <= 44) || (slot >= 91 && slot <= 153) || (slot >= 265 && slot <= 276);
}
static void tcLtitleE(TcBytes &out) { tcBankNumbered(out, "TITLE", 301, 7, tcTitleSlotKept); }
static void tcLtitleJ(TcBytes &out) { tcBankJapanese(out, 120); }
static void tcLmpmenuE(TcBytes &out) { tcBankNumbered(out, "MP MENU", 100, 0); }
static void tcLmpmenuJ(TcBytes &out) { tcBankJapanese(out, 100); }
static void tcLpropobjE(TcBytes &out) { tcBankNumbered(out, "ITEM", 70, 0); }
static void tcLpropobjJ(TcBytes &out) { tcBankJapanese(out, 70); }
static void tcLmpweaponsE(TcBytes &out) { tcBankNumbered(out, "SET", 40, 0); }
static void tcLmpweaponsJ(TcBytes &out) { tcBankJapanese(out, 40); }
static void tcLmiscE(TcBytes &out) { tcBankNumbered(out, "MISC", 68, 0); }
static void tcLmiscJ(TcBytes &out) { tcBankJapanese(out, 60); }
static void tcLdamE(TcBytes &out) { tcBankNumbered(out, "DAM", 30, 0); }
static void tcLdamJ(TcBytes &out) { tcBankJapanese(out, 30); }
static void tcLtlvxbE(TcBytes &out) { tcBankNumbered(out, "TLVXB", 20, 0); }
static void tcLrefE(TcBytes &out) { tcBankNumbered(out, "REF", TC_ARENA_BANK_SLOTS, 0); }

// ---- briefings ----
// 48 bytes of big-endian u16: four page texts, then ten objectives
// {text id, lowest difficulty}. Texts come from the stage's bank.
static void tcBriefing(TcBytes &out, int bank, int objectives) {
    out.clear();
    for (int p = 0; p < 4; p++) tcAppend16(out, (uint32_t)(bank * 1024 + p));
    for (int o = 0; o < 10; o++) {
        tcAppend16(out, o < objectives ? (uint32_t)(bank * 1024 + 4 + o) : 0);
        tcAppend16(out, o < objectives ? (uint32_t)(o % 3) : 0);
    }
}

static void tcUbriefdamZ(TcBytes &out) { tcBriefing(out, 11, 5); }
static void tcUbriefarkZ(TcBytes &out) { tcBriefing(out, 3, 4); }
static void tcUbriefsiloZ(TcBytes &out) { tcBriefing(out, 34, 6); }

static void tcPropCrateBytes(TcBytes &out) { tcPropModelBytes(TC_DAM_MODEL_BOX, out); }
static void tcPropDoorBytes(TcBytes &out) { tcPropModelBytes(TC_DAM_MODEL_DOOR, out); }
static void tcPropPaneBytes(TcBytes &out) { tcPropModelBytes(TC_DAM_MODEL_PANE, out); }
static void tcPropKeyBytes(TcBytes &out) { tcPropModelBytes(TC_DAM_MODEL_KEY, out); }
static void tcPropPistolBytes(TcBytes &out) { tcPropModelBytes(TC_DAM_MODEL_PISTOL, out); }
static void tcPropHatBytes(TcBytes &out) { tcPropModelBytes(TC_DAM_MODEL_HAT, out); }
static void tcHatKind3Bytes(TcBytes &out) { tcPropModelBytes(TC_COMBAT_HAT_KIND3, out); }
static void tcHatKind5Bytes(TcBytes &out) { tcPropModelBytes(TC_COMBAT_HAT_KIND5, out); }
static void tcTitleLegalBytes(TcBytes &out) { tcPropModelBytes(TC_TITLE_MODEL_LEGAL, out); }
static void tcTitlePavrostaBytes(TcBytes &out) { tcPropModelBytes(TC_TITLE_MODEL_PAVROSTA, out); }
static void tcTitleKeldarothBytes(TcBytes &out) { tcPropModelBytes(TC_TITLE_MODEL_KELDAROTH, out); }
// The four ejected casings share the key's small one-colour model.
static void tcCasingBytes(TcBytes &out) { tcPropModelBytes(TC_DAM_MODEL_KEY, out); }
static void tcPickMagazineBytes(TcBytes &out) { tcPropModelBytes(TC_PICK_MODEL_MAGAZINE, out); }
static void tcPickKeyBytes(TcBytes &out) { tcPropModelBytes(TC_PICK_MODEL_KEY, out); }
static void tcPickWppkBytes(TcBytes &out) { tcPropModelBytes(TC_PICK_MODEL_WPPK, out); }
static void tcPickArmourBytes(TcBytes &out) { tcPropModelBytes(TC_PICK_MODEL_ARMOUR, out); }
static void tcThrownGrenadeBytes(TcBytes &out) { tcPropModelBytes(TC_THROWN_MODEL_GRENADE, out); }
static void tcThrownRocketBytes(TcBytes &out) { tcPropModelBytes(TC_THROWN_MODEL_ROCKET, out); }

// One builder per match weapon pickup model (the file table takes plain
// functions).
template <int Model> static void tcMpWeaponBytes(TcBytes &out) { tcPropModelBytes(Model, out); }
#define TC_MP_WEAPON_FILE(m) {kPropModelFileRows[m].filename, TC_STORE_1172, tcMpWeaponBytes<m>}

static_assert(TC_DAM_LEVELSCALE == TC_ENV_FOG_LEVELSCALE, "stage 33 has one level scale");

// The home-computer emulator's ROM and snapshots.
static void tcSpecRom(TcBytes &out) { tcSpecRomBytes(out); }
template <int N> static void tcSpecSnapshot(TcBytes &out) { tcSpecSnapshotBytes(N, out); }

// The closing row: only bounds the file before it.
static void tcObEnd(TcBytes &out) { out.assign(16, 0); }

const TcFile kTcFiles[] = {
    {"LgunE", TC_STORE_1172, tcLgunE},
    {"LgunJ", TC_STORE_1172, tcLgunJ},
    {"LtitleE", TC_STORE_1172, tcLtitleE},
    {"LtitleJ", TC_STORE_1172, tcLtitleJ},
    {"LmpmenuE", TC_STORE_1172, tcLmpmenuE},
    {"LmpmenuJ", TC_STORE_1172, tcLmpmenuJ},
    {"LpropobjE", TC_STORE_1172, tcLpropobjE},
    {"LpropobjJ", TC_STORE_1172, tcLpropobjJ},
    {"LmpweaponsE", TC_STORE_RAW, tcLmpweaponsE},
    {"LmpweaponsJ", TC_STORE_RAW, tcLmpweaponsJ},
    {"LoptionsE", TC_STORE_RAW, tcLoptionsE},
    {"LoptionsJ", TC_STORE_1172, tcLoptionsJ},
    {"LmiscE", TC_STORE_1172, tcLmiscE},
    {"LmiscJ", TC_STORE_1172, tcLmiscJ},
    {"LdamE", TC_STORE_1172, tcLdamE},
    {"LdamJ", TC_STORE_1172, tcLdamJ},
    {"LtlvxbJ", TC_STORE_ALIAS, nullptr}, // shares LtlvxbE's bytes: a zero-size row
    {"LtlvxbE", TC_STORE_RAW, tcLtlvxbE},
    {"UbriefdamZ", TC_STORE_RAW, tcUbriefdamZ},
    {"UbriefarkZ", TC_STORE_1172, tcUbriefarkZ},
    {"UbriefsiloZ", TC_STORE_RAW, tcUbriefsiloZ},
    // Level and model fixtures for the converters. bg files stay raw: they are
    // converted in place inside the image.
    {"bg/bg_test_all_p.seg", TC_STORE_RAW, tcLevelBgBytes},
    {"Tbg_test_all_p_stanZ", TC_STORE_1172, tcLevelStanBytes},
    {"TbgxZ", TC_STORE_1172, tcLevelBgxStanBytes},
    {"bg/bgx.seg", TC_STORE_RAW, tcLevelBgxBytes},
    // The test level again as stage 33, for its fog environment, with floors
    // at its drawn height and its objects.
    {TC_ENV_FOG_BG_NAME, TC_STORE_RAW, tcLevelBgxBytes},
    {TC_ENV_FOG_STAN_NAME, TC_STORE_1172, tcLevelDamStanBytes},
    {"UsetupdamZ", TC_STORE_1172, tcLevelDamSetupBytes},
    {"Ump_setupdamZ", TC_STORE_1172, tcLevelDamSetupBytes},
    {"UsetuptestZ", TC_STORE_1172, tcLevelSetupBytes},
    // The test level again as stage 31, with stage 33's floors, a solo setup
    // of grenades among crates, a match's setup of the arena and the stage's
    // text bank.
    {"bg/bg_ref_all_p.seg", TC_STORE_RAW, tcLevelBgxBytes},
    {"Tbg_ref_all_p_stanZ", TC_STORE_1172, tcLevelDamStanBytes},
    {"UsetuprefZ", TC_STORE_1172, tcLevelRefSetupBytes},
    {"Ump_setuprefZ", TC_STORE_1172, tcLevelArenaSetupBytes},
    {"LrefE", TC_STORE_1172, tcLrefE},
    // The test level again as stages 44 (the armed start) and 47 (the intro
    // stage), with stage 33's floors and setups of start pads and intros.
    {"bg/bg_eld_all_p.seg", TC_STORE_RAW, tcLevelBgxBytes},
    {"Tbg_eld_all_p_stanZ", TC_STORE_1172, tcLevelDamStanBytes},
    {"UsetupeldZ", TC_STORE_1172, tcLevelArmedSetupBytes},
    {"Ump_setupeldZ", TC_STORE_1172, tcLevelArmedSetupBytes},
    {"bg/bg_lue_all_p.seg", TC_STORE_RAW, tcLevelBgxBytes},
    {"Tbg_lue_all_p_stanZ", TC_STORE_1172, tcLevelDamStanBytes},
    {"UsetuplueZ", TC_STORE_1172, tcLevelIntroSetupBytes},
    {"Ump_setuplueZ", TC_STORE_1172, tcLevelIntroSetupBytes},
    // The test level again as stage 45 (the mechanisms), with stage 33's
    // floors and a setup of cameras, autoguns, vehicles and aircraft.
    {"bg/bg_ame_all_p.seg", TC_STORE_RAW, tcLevelBgxBytes},
    {"Tbg_ame_all_p_stanZ", TC_STORE_1172, tcLevelDamStanBytes},
    {"UsetupimpZ", TC_STORE_1172, tcLevelMechSetupBytes},
    {"Ump_setupimpZ", TC_STORE_1172, tcLevelMechSetupBytes},
    // The test level again as stages 30 (the AI run) and 34 (the combat run),
    // with stage 33's floors and setups of armed guards and AI lists.
    {"bg/bg_depo_all_p.seg", TC_STORE_RAW, tcLevelBgxBytes},
    {"Tbg_depo_all_p_stanZ", TC_STORE_1172, tcLevelDamStanBytes},
    {"UsetupdepoZ", TC_STORE_1172, tcLevelAiRunSetupBytes},
    {"Ump_setupdepoZ", TC_STORE_1172, tcLevelAiRunSetupBytes},
    {"bg/bg_ark_all_p.seg", TC_STORE_RAW, tcLevelBgxBytes},
    {"Tbg_ark_all_p_stanZ", TC_STORE_1172, tcLevelDamStanBytes},
    {"UsetuparkZ", TC_STORE_1172, tcLevelCombatSetupBytes},
    {"Ump_setuparkZ", TC_STORE_1172, tcLevelCombatSetupBytes},
    // The test level again as stages 46 (the duel, a match's stage) and 48
    // (the disarm stage), with stage 33's floors at the rooms' scale of 45.
    {"Ump_setupashZ", TC_STORE_1172, tcLevelDuelSetupBytes},
    {"UsetupashZ", TC_STORE_1172, tcLevelDuelSetupBytes},
    {"UsetupameZ", TC_STORE_1172, tcLevelDisarmSetupBytes},
    {"Ump_setupameZ", TC_STORE_1172, tcLevelDisarmSetupBytes},
    {kPropModelFileRows[TC_COMBAT_HAT_KIND3].filename, TC_STORE_1172, tcHatKind3Bytes},
    {kPropModelFileRows[TC_COMBAT_HAT_KIND5].filename, TC_STORE_1172, tcHatKind5Bytes},
    {"PtestmodelZ", TC_STORE_1172, tcLevelModelBytes},
    // Stage 33's prop models, named by the shared prop model table.
    {kPropModelFileRows[TC_DAM_MODEL_BOX].filename, TC_STORE_1172, tcPropCrateBytes},
    {kPropModelFileRows[TC_DAM_MODEL_DOOR].filename, TC_STORE_1172, tcPropDoorBytes},
    {kPropModelFileRows[TC_DAM_MODEL_PANE].filename, TC_STORE_1172, tcPropPaneBytes},
    {kPropModelFileRows[TC_DAM_MODEL_KEY].filename, TC_STORE_1172, tcPropKeyBytes},
    {kPropModelFileRows[TC_DAM_MODEL_PISTOL].filename, TC_STORE_1172, tcPropPistolBytes},
    {kPropModelFileRows[TC_DAM_MODEL_HAT].filename, TC_STORE_1172, tcPropHatBytes},
    // The console models with monitor screens.
    {kPropModelFileRows[PROP_MODEL_CONSOLE_ONE].filename, TC_STORE_1172, tcConsoleOneBytes},
    {kPropModelFileRows[PROP_MODEL_CONSOLE_FOUR].filename, TC_STORE_1172, tcConsoleFourBytes},
    {kPropModelFileRows[PROP_MODEL_TANK].filename, TC_STORE_1172, tcTankModelBytes},
    // Stage 45's autogun, camera, vehicle and aircraft.
    {kPropModelFileRows[PROP_MODEL_AUTOGUN].filename, TC_STORE_1172, tcAutogunModelBytes},
    {kPropModelFileRows[PROP_MODEL_CCTV].filename, TC_STORE_1172, tcCctvModelBytes},
    {kPropModelFileRows[PROP_MODEL_VEHICLE].filename, TC_STORE_1172, tcVehicleModelBytes},
    {kPropModelFileRows[PROP_MODEL_AIRCRAFT].filename, TC_STORE_1172, tcAircraftModelBytes},
    // The doors whose parts turn: the eyelid door's lids, the iris door's blades.
    {kPropModelFileRows[PROP_MODEL_EYELIDDOOR].filename, TC_STORE_1172, tcEyelidDoorModelBytes},
    {kPropModelFileRows[PROP_MODEL_IRISDOOR].filename, TC_STORE_1172, tcIrisDoorModelBytes},
    {"GcartridgeZ", TC_STORE_1172, tcCasingBytes},
    {"GcartrifleZ", TC_STORE_1172, tcCasingBytes},
    {"GcartblueZ", TC_STORE_1172, tcCasingBytes},
    {"GcartshellZ", TC_STORE_1172, tcCasingBytes},
    // Stage 32, the pickup stage: the test level with its own floors, its
    // setup and its four models.
    {"bg/bg_cryp_all_p.seg", TC_STORE_RAW, tcLevelBgxBytes},
    {"Tbg_cryp_all_p_stanZ", TC_STORE_1172, tcLevelPickupStanBytes},
    {"UsetupcrypZ", TC_STORE_1172, tcLevelPickupSetupBytes},
    {"Ump_setupcrypZ", TC_STORE_1172, tcLevelPickupSetupBytes},
    {kPropModelFileRows[TC_PICK_MODEL_MAGAZINE].filename, TC_STORE_1172, tcPickMagazineBytes},
    {kPropModelFileRows[TC_PICK_MODEL_KEY].filename, TC_STORE_1172, tcPickKeyBytes},
    {kPropModelFileRows[TC_PICK_MODEL_WPPK].filename, TC_STORE_1172, tcPickWppkBytes},
    {kPropModelFileRows[TC_PICK_MODEL_ARMOUR].filename, TC_STORE_1172, tcPickArmourBytes},
    {TC_BODY_NAME, TC_STORE_1172, tcBodyModelBytes},
    {TC_HEAD_NAME, TC_STORE_1172, tcHeadModelBytes},
    {TC_WATCH_HAND_NAME, TC_STORE_1172, tcWatchHandModelBytes},
    {TC_WATCH_PAD_NAME, TC_STORE_1172, tcWatchPadModelBytes},
    // The folder model of the front end's folder menus.
    {WALLETJARN_FILE_NAME, TC_STORE_1172, tcWalletModelBytes},
    // The first-person models of the fist, the pistol and the grenade, and
    // the thrown grenade's and the rocket's prop models.
    {"GfistZ", TC_STORE_1172, tcGunFistBytes},
    {"GwppkZ", TC_STORE_1172, tcGunWppkBytes},
    {"GgrenadeZ", TC_STORE_1172, tcGunGrenadeBytes},
    {"GrugerZ", TC_STORE_1172, tcGunRugerBytes},
    {"Gak47Z", TC_STORE_1172, tcGunKf7Bytes},
    {kPropModelFileRows[TC_THROWN_MODEL_GRENADE].filename, TC_STORE_1172, tcThrownGrenadeBytes},
    {kPropModelFileRows[TC_THROWN_MODEL_ROCKET].filename, TC_STORE_1172, tcThrownRocketBytes},
    // The body/head table's files: the guard body under every body row's
    // name, its head under every head row's.
    {kChrBodyFileRows[0].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[1].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[2].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[3].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[4].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[5].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[6].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[7].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[8].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[9].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[10].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[11].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[12].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[13].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[14].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[15].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[16].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[17].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[18].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[19].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[20].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[21].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[22].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[23].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[24].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[25].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[26].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[27].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[28].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[29].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[30].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[31].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[32].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[33].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[34].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[35].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[36].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[37].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[38].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[39].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[40].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[41].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    {kChrBodyFileRows[42].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[43].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[44].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[45].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[46].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[47].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[48].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[49].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[50].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[51].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[52].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[53].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[54].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[55].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[56].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[57].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[58].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[59].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[60].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[61].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[62].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[63].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[64].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[65].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[66].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[67].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[68].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[69].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[70].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[71].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[72].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[73].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[74].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[75].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[76].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[77].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[78].filename, TC_STORE_1172, tcGuardHeadModelBytes},
    {kChrBodyFileRows[79].filename, TC_STORE_1172, tcGuardBodyModelBytes},
    // The match weapon sets' pickup models (each of kTcMpWeaponModels).
    TC_MP_WEAPON_FILE(184), TC_MP_WEAPON_FILE(185), TC_MP_WEAPON_FILE(187), TC_MP_WEAPON_FILE(188),
    TC_MP_WEAPON_FILE(189), TC_MP_WEAPON_FILE(190), TC_MP_WEAPON_FILE(193), TC_MP_WEAPON_FILE(195),
    TC_MP_WEAPON_FILE(197), TC_MP_WEAPON_FILE(199), TC_MP_WEAPON_FILE(200), TC_MP_WEAPON_FILE(201),
    TC_MP_WEAPON_FILE(204), TC_MP_WEAPON_FILE(205), TC_MP_WEAPON_FILE(207), TC_MP_WEAPON_FILE(208),
    TC_MP_WEAPON_FILE(209), TC_MP_WEAPON_FILE(210), TC_MP_WEAPON_FILE(211),
    {kPropModelFileRows[TC_TITLE_MODEL_LEGAL].filename, TC_STORE_1172, tcTitleLegalBytes},
    {kPropModelFileRows[TC_TITLE_MODEL_PAVROSTA].filename, TC_STORE_1172, tcTitlePavrostaBytes},
    {kPropModelFileRows[TC_TITLE_MODEL_KELDAROTH].filename, TC_STORE_1172, tcTitleKeldarothBytes},
    {SPEC_ROM_FILE, TC_STORE_1172, tcSpecRom},
    {tcSpecSnapshotName(0), TC_STORE_1172, tcSpecSnapshot<0>},
    {tcSpecSnapshotName(1), TC_STORE_1172, tcSpecSnapshot<1>},
    {tcSpecSnapshotName(2), TC_STORE_1172, tcSpecSnapshot<2>},
    {tcSpecSnapshotName(3), TC_STORE_1172, tcSpecSnapshot<3>},
    {tcSpecSnapshotName(4), TC_STORE_1172, tcSpecSnapshot<4>},
    {"ob/ob_end.seg", TC_STORE_RAW, tcObEnd}, // must stay last: the image bank follows it
};
const int kTcFileCount = (int)(sizeof kTcFiles / sizeof kTcFiles[0]);

const TcFile *tcFile(const char *name) {
    for (const TcFile &f : kTcFiles) {
        if (strcmp(f.name, name) == 0) return &f;
    }
    return nullptr;
}

// ---- textures ----
// One record per texture number the game and the tests use (see
// testcart_textures.h); the last row takes up the rest so the bank totals
// the stock image bank.
// A record must fit the loader's copy of one record.
#define TC_TEXTURE_RECORD_MAX 3900u

static const std::vector<TcBytes> &tcTextureRecords(void) {
    static std::vector<TcBytes> records;
    if (records.empty()) {
        for (int i = 0; i + 1 < tcTexRowCount(); i++) {
            records.push_back(tcTexEncode(tcTexKindOf(i), nullptr));
            if (records.back().size() > TC_TEXTURE_RECORD_MAX && i != tcTexOversized()) {
                fprintf(stderr, "qv_testcart: texture %d: record too large to load\n", i);
                exit(1);
            }
        }
    }
    return records;
}

std::vector<TcTexture> tcTextures(void) {
    const std::vector<TcBytes> &rec = tcTextureRecords();
    std::vector<TcTexture> t((size_t)tcTexRowCount());
    uint32_t sum = 0;
    for (size_t i = 0; i < t.size(); i++) {
        TcTexture &x = t[i];
        x.hitSound = (uint8_t)(i % 16);
        x.hitTexture = (uint8_t)(i / 16 % 13);
        x.flag3 = (uint8_t)(i & 1);
        x.flag4 = (uint8_t)(i >> 1 & 1);
        x.flag5 = (uint8_t)(i % 5 == 4 ? 1 : 0);
        x.flag6 = (uint8_t)(i % 7 == 6 ? 1 : 0);
        x.size = i < rec.size() ? (uint32_t)rec[i].size() : TC_IMAGES_STOCK_SUM - sum;
        sum += x.size;
    }
    return t;
}

void tcTextureBytes(int index, const TcTexture &t, uint8_t *out) {
    const std::vector<TcBytes> &rec = tcTextureRecords();
    if ((size_t)index < rec.size()) {
        memcpy(out, rec[(size_t)index].data(), rec[(size_t)index].size());
        return;
    }
    for (uint32_t i = 0; i < t.size; i++) out[i] = (uint8_t)(index * 37 + i);
}
