// Cheats: the table, each player's ring of the last twenty presses and its
// matching against the ten-press sequences, the active masks, and what turns
// a cheat on and off.
#include "game/player/cheat.h"
#include "game/player/cheat_sequences.h"

#include "deb.h"
#include "debugmenu.h"
#include "game/chr/chr.h"
#include "game/files/savefile.h"
#include "game/level/lvl.h"
#include "game/menu/lang.h"
#include "game/menu/menu.h"
#include "game/model/modelinst.h"
#include "game/model/modeltypes.h"
#include "game/player/ammo.h"
#include "game/player/inventory.h"
#include "game/player/items.h"
#include "game/player/jarnfade.h"
#include "game/player/jarnmove.h"
#include "game/player/player.h"
#include "port_joy.h"
#include "snd.h"

#include <string.h>

#include <initializer_list>

// Recognises button sequences typed on a controller and switches cheats on or off, for one player
// or for all. Each frame cheatButtonSampleInput stores a clean press in the current player's ring
// and then has the ring's tail compared with the rows of g_CheatInfo. A match goes to the turn-on
// or turn-off handler, which updates the per-player bits in g_CheatPlayerTextRelated and then runs
// the action for that id. Most of this works on whichever player is current, so callers select the
// player first, and walks over all players restore the selection afterwards.
u8 g_CheatActivated[CHEAT_COUNT];
s32 g_PortHudMsgQuiet;
// Indexed by the id itself, while g_CheatInfo is indexed by id - 1, so byte 0 belongs to no valid
// cheat.
u8 g_CheatPlayerTextRelated[CHEAT_MASK_BYTES];

#define M_MENUS CHEAT_MASK_MENUS
#define M_SP CHEAT_MASK_SPGAME
#define M_MP CHEAT_MASK_MPGAME
#define M_TEXT CHEAT_MASK_SHOW_TEXT
#define M_GLOBAL CHEAT_MASK_GLOBAL
#define M_TOGGLE CHEAT_MASK_TOGGLE

// Buttons that may be held down while another is pressed. They count as modifiers of that press
// and not as presses of their own.
#define SHOULDERS (L_TRIG | R_TRIG)
#define UNLOCK_BANK_FIRST CHEAT_UNLOCK_PAINTBALL
#define TEXT_PICKUP_ALL_WEAPONS 0xB018

// The sequence of id (null when it has none).
static constexpr const u16 *seqOf(s32 id) {
    // A linear search is enough: it is constexpr and its uses are in the table's initialisers.
    for (s32 i = 0; i < CHEAT_SEQUENCE_COUNT; i++) {
        if (kCheatSequenceIds[i] == id) return kCheatSequences[i];
    }
    return nullptr;
}

// The press count is derived from whether a sequence exists, so a row has either a pointer and
// CHEAT_SEQUENCE_PRESSES, or null and 0. The matcher relies on the two agreeing.
#define ROW(id, text, mask) \
    {(u8)(id), (u8)(seqOf(id) ? CHEAT_SEQUENCE_PRESSES : 0), seqOf(id), (u16)(text), (u32)(mask)}
#define UNLOCK(id) ROW(id, 0, M_MENUS | M_TEXT)

// Row order matters: rowOf finds id n at index n - 1, so a new cheat must go in at its own
// position. The matcher walks from the top and stops at the row whose id is 0, which therefore has
// to stay last.
const CheatInfo g_CheatInfo[CHEAT_COUNT] = {
    ROW(1, 0, M_MENUS | M_TEXT | M_GLOBAL),
    ROW(2, 0xB000, M_SP | M_MP),
    ROW(3, 0xB001, M_SP),
    ROW(4, 0, M_SP | M_MP | M_TEXT),
    ROW(5, 0, M_SP | M_MP | M_TEXT),
    ROW(6, 0, M_MP | M_TEXT | M_GLOBAL),
    ROW(7, 0xB037, M_SP | M_MP | M_GLOBAL | M_TOGGLE),
    ROW(8, 0, M_SP | M_MP | M_TEXT),
    ROW(9, 0, M_SP | M_MP | M_TEXT),
    ROW(10, 0xB004, M_SP | M_MP | M_GLOBAL | M_TOGGLE),
    ROW(11, 0xB006, M_SP | M_MP | M_GLOBAL | M_TOGGLE),
    ROW(12, 0xB007, M_SP | M_MP | M_GLOBAL),
    ROW(13, 0, M_SP | M_TEXT),
    ROW(14, 0xB008, M_SP | M_MP | M_GLOBAL),
    ROW(15, 0xB038, M_SP | M_MP | M_GLOBAL | M_TOGGLE),
    ROW(16, 0, M_SP | M_MP | M_TEXT),
    ROW(17, 0xB00A, M_SP | M_TEXT),
    ROW(18, 0xB00B, M_SP | M_TEXT),
    ROW(19, 0xB00C, M_SP | M_TEXT),
    ROW(20, 0xB00D, M_SP | M_TEXT),
    ROW(21, 0xB00E, M_SP | M_TEXT),
    ROW(22, 0, M_MP),
    ROW(23, 0xB043, M_MP | M_GLOBAL | M_TOGGLE),
    ROW(24, 0xB040, M_SP | M_MP | M_GLOBAL | M_TOGGLE),
    ROW(25, 0, M_GLOBAL),
    ROW(26, 0xB041, M_SP | M_TEXT | M_GLOBAL | M_TOGGLE),
    ROW(27, 0xB042, M_SP | M_TEXT | M_GLOBAL | M_TOGGLE),
    ROW(28, 0xB039, M_MENUS),
    ROW(29, 0xB03A, M_SP | M_TEXT),
    ROW(30, 0xB03B, M_SP | M_TEXT),
    ROW(31, 0xB03C, M_SP | M_TEXT),
    ROW(32, 0xB03D, M_SP | M_TEXT),
    ROW(33, 0xB03E, M_SP | M_TEXT),
    ROW(34, 0xB03F, M_SP | M_TEXT),
    UNLOCK(35), UNLOCK(36), UNLOCK(37), UNLOCK(38), UNLOCK(39), UNLOCK(40), UNLOCK(41), UNLOCK(42), UNLOCK(43),
    UNLOCK(44), UNLOCK(45), UNLOCK(46), UNLOCK(47), UNLOCK(48), UNLOCK(49), UNLOCK(50), UNLOCK(51), UNLOCK(52),
    UNLOCK(53), UNLOCK(54), UNLOCK(55), UNLOCK(56), UNLOCK(57), UNLOCK(58), UNLOCK(59), UNLOCK(60), UNLOCK(61),
    UNLOCK(62), UNLOCK(63), UNLOCK(64), UNLOCK(65), UNLOCK(66), UNLOCK(67), UNLOCK(68), UNLOCK(69), UNLOCK(70),
    UNLOCK(71), UNLOCK(72), UNLOCK(73), UNLOCK(74),
    ROW(75, 0, M_SP | M_TEXT),
    ROW(76, 0, M_SP | M_GLOBAL | M_TOGGLE),
    ROW(77, 0, M_SP | M_GLOBAL | M_TOGGLE),
    ROW(0, 0, 0),
};


static const CheatInfo *rowOf(s32 id) {
    // Ids 1 to 77 map to indexes 0 to 76. Id 0 and anything from 78 up give null, so the closing
    // zero row is never returned.
    return id >= 1 && id < CHEAT_COUNT ? &g_CheatInfo[id - 1] : nullptr;
}

// An unknown id gives 0, which reads as a cheat with no permissions and no special behaviour.
static u32 maskOf(s32 id) {
    const CheatInfo *r = rowOf(id);
    return r ? r->maskfield : 0;
}

// Raised to at least 1 so that a global cheat entered while no players exist, as in the front end,
// still sets the bit of player 0.
static s32 playerCount(void) {
    s32 n = getPlayerCount();
    return n < 1 ? 1 : n;
}

static bool multi(void) { return getPlayerCount() > 1; }

// The current player as it was, put back after a walk over the players.
struct SavedCurrent {
    // The members are captured when the object is constructed, so it must be declared before the
    // first set_cur_player. The destructor writes all three globals back together, on whichever
    // path the function leaves.
    player *cur = g_CurrentPlayer;
    s32 num = player_num;
    player_data *perm = g_playerPerm;
    ~SavedCurrent() {
        g_CurrentPlayer = cur;
        player_num = num;
        g_playerPerm = perm;
    }
};

static u8 curBit(void) {
    s32 n = get_cur_playernum();
    // A player number outside the range gives an empty mask: setting or clearing it changes
    // nothing, and testing it reports the cheat as off.
    return n >= 0 && n < MAX_PLAYER_COUNT ? (u8)(1u << n) : 0;
}

static void showText(s32 textId) { hudmsgBottomShow(langGet(textId)); }

static void confirmSound(void) { sndPlaySfx(g_sfxBankPtr, CHEAT_CONFIRM_SOUND, nullptr); }

// Every character slot's model scaled by factor.
static void scaleCharacters(f32 factor) {
    // The factor multiplies the present scale instead of replacing it, so characters of different
    // sizes keep their proportions. It also means that repeated calls accumulate, and that undoing
    // one needs the reciprocal factor.
    for (s32 i = 0; g_ChrSlots && i < g_NumChrSlots; i++) {
        Model *m = g_ChrSlots[i].model;
        if (m) modelSetScale(m, m->scale * factor);
    }
}

static void scaleBody(player *p, f32 factor) {
    if (p && p->bodyModel) modelSetScale(p->bodyModel, p->bodyModel->scale * factor);
}

static void fillAmmo(s32 type) { give_cur_player_ammo(type, get_max_ammo_for_type(type)); }

// True only when the inventory call returns 1; callers use this to decide whether a pickup text is
// due.
static bool addItem(s32 item) { return jarninvAddInvItem(item) == 1; }

static void addPair(s32 item, s32 ammoType) {
    // The same item is passed for both hands. A negative ammo type means that there is no
    // ammunition to fill.
    jarninvAddDoublesInvItem(item, item);
    if (ammoType >= 0) fillAmmo(ammoType);
}

static void healthOn(player *p, s32 textId, f32 health) {
    // Acts if the maximum is still the normal 1.0 or some health has been lost. After the double
    // cheat the values are 2.0 and 1.0, so a repeat at full health does nothing; once jarnhealth
    // drops to 0.7, say, the cheat refills it to 1.0.
    if (!p || !(p->actual_health == 1.0f || p->jarnhealth < 1.0f)) return;
    showText(textId);
    p->actual_health = health;
    p->jarnhealth = 1.0f;
}

static void tinyOn(player *p) {
    if (!multi()) {
        // Only a player of normal height can shrink, so the body model is never halved twice.
        if (!g_playerPerm || g_playerPerm->player_perspective_height != 1.0f) return;
        showText(0xB019);
        g_playerPerm->player_perspective_height = 0.5f;
        scaleBody(p, 0.5f);
        return;
    }
    s32 me = get_cur_playernum();
    // In a match the normal height depends on the chosen character, so that is the value to
    // compare with. A difference means the heights were already changed, and halving again would
    // compound.
    if (g_playerPlayerData[me].player_perspective_height != get_player_mp_char_height(me)) return;
    showText(0xB019);
    for (s32 i = 0; i < getPlayerCount(); i++) {
        g_playerPlayerData[i].player_perspective_height *= 0.5f;
        player *q = playerGetRecord(i);
        // The collision radius shrinks together with the view height, for every player and not
        // just the one who entered the cheat.
        if (q) q->collision_info.collision_radius *= 0.5f;
    }
    scaleCharacters(0.5f);
}

// The solo folder the unlock cheats write to, or -1.
static s32 unlockFolder(void) {
    // Both the range and the folder's own validity are checked, so callers need only test for a
    // negative result.
    s32 f = selected_folder_num;
    return f >= 0 && f < SAVE_FOLDER_COUNT && fileIsFolderValid(f) ? f : -1;
}

// Opens solo stage n when exactly the n - 1 stages before n - 1 are done.
static void unlockStage(s32 n) {
    s32 folder = unlockFolder();
    if (n <= 0 || folder < 0) return;
    const save_data *save = fileGetSaveForFoldernum(folder);
    s32 done = 0;
    // The && makes each stage add exactly 0 or 1. For n = 3 with stages 0 and 1 done and stage 2
    // not, done is 2, which equals n - 1, and stage 2 is recorded as completed. If all three are
    // done the count is 3 and nothing is written.
    for (s32 s = 0; s < n; s++) done += save && fileGetSaveStageCompletedForDifficulty(save, s, DIFFICULTY_AGENT);
    if (done != n - 1) return;
    fileUnlockStageInFolderAtDifficulty(folder, n - 1, DIFFICULTY_AGENT, CHEAT_UNLOCK_STAGE_TIME);
    confirmSound();
}

// Carries out the effect of a cheat for the current player; the active bit has already been
// handled by the caller. Many cases test the present state first, so that repeating a cheat
// already in effect shows no text.
static void actionOn(s32 id) {
    player *p = g_CurrentPlayer;
    const bool solo = !multi();
    switch (id) {
    case CHEAT_EXTRA_MP_CHARS: unlock_all_mp_chars(); break;
    case CHEAT_INVINCIBILITY:
        if (p && !p->cheatJarnInvincible) {
            showText(0xB00F);
            p->cheatJarnInvincible = 1;
        }
        break;
    case CHEAT_ALLGUNS:
        if (!jarninvGetAllGunsFlag()) {
            showText(0xB010);
            jarninvSetAllGunsFlag(1);
        }
        break;
    case CHEAT_MAXAMMO:
        showText(0xB011);
        set_max_ammo_for_cur_player();
        break;
    case CHEAT_DEACTIVATE_INVINCIBILITY: {
        if (solo) break;
        bool any = false;
        // Walks the other players without changing the current one, skips whoever entered the
        // cheat, and plays a single sound however many were affected.
        for (s32 i = 0; i < getPlayerCount(); i++) {
            player *q = playerGetRecord(i);
            if (!q || q == p || !q->cheatJarnInvincible) continue;
            q->cheatJarnInvincible = 0;
            any = true;
        }
        if (any) confirmSound();
        break;
    }
    case CHEAT_LINEMODE: set_debug_VisCVG_flag(1); break;
    case CHEAT_2X_HEALTH: healthOn(p, 0xB012, 2.0f); break;
    case CHEAT_2X_ARMOR:
        // Same rule as healthOn: allowed while the maximum is 1.0 or when some armour is missing.
        if (p && (p->actual_armor == 1.0f || p->jarnarmour < 1.0f)) {
            showText(0xB013);
            p->actual_armor = 2.0f;
            p->jarnarmour = 1.0f;
        }
        break;
    case CHEAT_INVISIBILITY:
        if (g_VisibleToGuardsFlag) {
            showText(0xB014);
            jarnviewSetVisibleToGuardsFlag(0);
        }
        break;
    case CHEAT_INFINITE_AMMO: showText(0xB016); break;
    case CHEAT_GROB_MODE:
        showText(0xB017);
        // Undone by the 1.25 in actionOff, as 0.8 x 1.25 = 1.0. Change the two factors together.
        scaleCharacters(0.8f);
        break;
    case CHEAT_EXTRA_WEAPONS: {
        if (!solo) break;
        bool any = false;
        // The |= does not short-circuit, so every item is added even after the first succeeds.
        // Ammunition is filled either way, but the text appears only if at least one item was new.
        for (s32 item : {ITEM_RUGER, ITEM_LASER, ITEM_ZALVENGUN, ITEM_SILVERWPPK, ITEM_GOLDWPPK}) any |= addItem(item);
        for (s32 type : {12, 13, 1}) fillAmmo(type);
        if (any) showText(TEXT_PICKUP_ALL_WEAPONS);
        break;
    }
    case CHEAT_TINY_JARN: tinyOn(p); break;
    case CHEAT_PAINTBALL: showText(0xB01A); break;
    case CHEAT_10X_HEALTH: healthOn(p, 0xB01B, 10.0f); break;
    case CHEAT_MAGNUM:
        if (solo) addItem(ITEM_RUGER), fillAmmo(12);
        break;
    case CHEAT_LASER:
        if (solo) addItem(ITEM_LASER);
        break;
    case CHEAT_ZALVEN_GUN:
        if (solo) addItem(ITEM_ZALVENGUN), fillAmmo(13);
        break;
    case CHEAT_SILVER_RE7:
        if (solo) addItem(ITEM_SILVERWPPK), fillAmmo(1);
        break;
    case CHEAT_GOLD_RE7:
        if (solo) addItem(ITEM_GOLDWPPK), fillAmmo(1);
        break;
    case CHEAT_JARNPHASE: currentPlayerStartChrFade(300.0f, 0.05f); break;
    case CHEAT_TURBO_MODE:
        if (!get_debug_fast_jarn_flag()) {
            showText(0xB01D);
            set_debug_fast_jarn_flag(1);
        }
        break;
    case CHEAT_DEBUG_POS: set_debug_testingmanpos_flag(1); break;
    case CHEAT_FAST_ANIMATION:
        // The test stops a repeat at 4.0 from showing its text again. From the slow rate of 0.25
        // this jumps straight to 4.0, since the rate is set and not multiplied.
        if (getAnimationRate() < 4.0f) {
            showText(0xB034);
            setAnimationRate(4.0f);
        }
        break;
    case CHEAT_SLOW_ANIMATION:
        if (getAnimationRate() > 0.25f) {
            showText(0xB032);
            setAnimationRate(0.25f);
        }
        break;
    case CHEAT_2X_ROCKET_LAUNCHER:
        if (solo) addPair(ITEM_ROCKETLAUNCH, 6);
        break;
    case CHEAT_2X_GRENADE_LAUNCHER:
        if (solo) addPair(ITEM_GRENADELAUNCH, 11);
        break;
    case CHEAT_2X_RCP90:
        if (solo) addPair(ITEM_FNP90, 1);
        break;
    case CHEAT_2X_THROWING_KNIFE:
        if (solo) addPair(ITEM_THROWKNIFE, 10);
        break;
    case CHEAT_2X_HUNTING_KNIFE:
        if (solo) addPair(ITEM_KNIFE, -1);
        break;
    case CHEAT_2X_LASER:
        if (solo) addPair(ITEM_LASER, -1);
        break;
    case CHEAT_PORT_SNIPER_ROCKET:
        if (!solo) break;
        // Both weapons are added singly before the mixed pair is. Ammo type 6 is the one the
        // double rocket launchers use as well.
        jarninvAddInvItem(ITEM_ROCKETLAUNCH);
        jarninvAddInvItem(ITEM_SNIPERRIFLE);
        jarninvAddDoublesInvItem(ITEM_SNIPERRIFLE, ITEM_ROCKETLAUNCH);
        fillAmmo(6);
        fillAmmo(3);
        break;
    default:
        // The id's offset within its bank is the argument: ids 35 to 54 become cheats 0 to 19, and
        // ids 55 to 74 become stages 0 to 19. Without a usable folder nothing is saved and no
        // sound plays.
        if (id >= UNLOCK_BANK_FIRST && id <= CHEAT_UNLOCK_ALLGUNS) {
            s32 folder = unlockFolder();
            if (folder < 0) break;
            fileSaveFolderUnlockCheat(folder, id - UNLOCK_BANK_FIRST);
            confirmSound();
        } else if (id >= CHEAT_UNLOCK_STAGE_FIRST && id <= CHEAT_UNLOCK_STAGE_LAST) {
            unlockStage(id - CHEAT_UNLOCK_STAGE_FIRST);
        }
        // 5, 23, 28, 76 and 77 work through their active bit alone.
        break;
    }
}

// Reverses those actions that leave a lasting state. Ids without a case need nothing more than
// their active bit cleared, which the caller has done.
static void actionOff(s32 id) {
    player *p = g_CurrentPlayer;
    switch (id) {
    case CHEAT_INVINCIBILITY:
        if (p && p->cheatJarnInvincible) {
            showText(0xB01E);
            p->cheatJarnInvincible = 0;
        }
        break;
    case CHEAT_ALLGUNS:
        if (jarninvGetAllGunsFlag()) {
            showText(0xB01F);
            jarninvSetAllGunsFlag(0);
        }
        break;
    case CHEAT_LINEMODE: set_debug_VisCVG_flag(0); break;
    case CHEAT_INVISIBILITY:
        if (!g_VisibleToGuardsFlag) {
            showText(0xB020);
            jarnviewSetVisibleToGuardsFlag(1);
        }
        break;
    case CHEAT_INFINITE_AMMO: showText(0xB022); break;
    case CHEAT_GROB_MODE:
        showText(0xB023);
        scaleCharacters(1.25f);
        break;
    case CHEAT_TINY_JARN:
        if (multi() || !g_playerPerm || g_playerPerm->player_perspective_height == 1.0f) break;
        showText(0xB024);
        g_playerPerm->player_perspective_height = 1.0f;
        // Doubling cancels the 0.5 applied by tinyOn, and the height test above ensures that it
        // happens only after a shrink.
        scaleBody(p, 2.0f);
        break;
    case CHEAT_PAINTBALL: showText(0xB025); break;
    case CHEAT_JARNPHASE: currentPlayerStartChrFade(300.0f, 1.0f); break;
    case CHEAT_TURBO_MODE:
        if (get_debug_fast_jarn_flag()) {
            showText(0xB027);
            set_debug_fast_jarn_flag(0);
        }
        break;
    case CHEAT_DEBUG_POS:
        if (get_debug_testingmanpos_flag()) set_debug_testingmanpos_flag(0);
        break;
    default: break;
    }
}

// Updates the active bit before running the action. One-shot rows, marked CHEAT_MASK_SHOW_TEXT,
// get no bit, so they never count as active and can be entered again.
void cheatButtonHandleCheatsTurnedOn(s32 id) {
    debCallNote("cheatButtonHandleCheatsTurnedOn"); // the stage load's order, for its tests
    const CheatInfo *r = rowOf(id);
    if (!r) return;
    if (!(r->maskfield & CHEAT_MASK_SHOW_TEXT)) {
        // A global cheat sets the bits of all present players in one write: with four players (1
        // << 4) - 1 = 0x0F. Others add only the current player's bit.
        if (r->maskfield & CHEAT_MASK_GLOBAL)
            g_CheatPlayerTextRelated[id] = (u8)((1u << playerCount()) - 1);
        else
            g_CheatPlayerTextRelated[id] |= curBit();
    }
    actionOn(id);
}

void cheatButtonHandleCheatsTurnedOff(s32 id) {
    const CheatInfo *r = rowOf(id);
    if (!r) return;
    if (!(r->maskfield & CHEAT_MASK_SHOW_TEXT)) {
        // Clearing the whole byte also removes bits of players who are no longer present.
        if (r->maskfield & CHEAT_MASK_GLOBAL)
            g_CheatPlayerTextRelated[id] = 0;
        else
            g_CheatPlayerTextRelated[id] &= (u8)~curBit();
    }
    actionOff(id);
}

void cheatButtonTurnOnCheatForPlayers(s32 id) {
    debCallNote("cheatButtonTurnOnCheatForPlayers"); // the stage load's and tick's order, for their tests
    const u32 mask = maskOf(id);
    if (!rowOf(id)) return;
    if (!multi()) {
        cheatButtonHandleCheatsTurnedOn(id);
        return;
    }
    // In a match, cheats without the multiplayer bit are refused here; solo play applies no such
    // test.
    if (!(mask & CHEAT_MASK_MPGAME)) return;
    // A global action must run once, not once per player: four runs of the 0.8 character scaling
    // would leave about 0.41.
    if (mask & CHEAT_MASK_GLOBAL) {
        cheatButtonHandleCheatsTurnedOn(id);
        return;
    }
    SavedCurrent saved;
    for (s32 i = 0; i < getPlayerCount(); i++) {
        // The handlers act on the current player, so each player is selected in turn and the saved
        // one returns at the end.
        set_cur_player(i);
        cheatButtonHandleCheatsTurnedOn(id);
    }
}

void cheatDisableAllCheats(void) {
    debCallNote("cheatDisableAllCheats"); // the stage load's and tick's order, for their tests
    SavedCurrent saved;
    // Without player records (the front end, tests) the current one's bit.
    const s32 count = getPlayerCount();
    for (s32 i = 0; i < (count > 0 ? count : 1); i++) {
        if (count > 0) set_cur_player(i);
        const s32 bit = count > 0 ? i : get_cur_playernum();
        for (s32 id = 1; id < CHEAT_COUNT; id++) {
            // When a global cheat is turned off its whole byte becomes 0, so later players in the
            // walk find no bit and its action is not repeated.
            if ((maskOf(id) & CHEAT_MASK_TOGGLE) && (g_CheatPlayerTextRelated[id] >> bit & 1))
                cheatButtonHandleCheatsTurnedOff(id);
        }
    }
}

s32 cheatIsActive(s32 id) {
    if (id < 1 || id >= CHEAT_COUNT) return 0;
    return (g_CheatPlayerTextRelated[id] & curBit()) != 0;
}

s32 cheatIsEnemyRockets(s32 id) { return id == CHEAT_ENEMY_ROCKETS; }

s32 cheatCheckIfMPCheat(s32 id) { return (maskOf(id) & CHEAT_MASK_MPGAME) != 0; }

const char *cheatGetMenuTextPointer(s32 id) {
    const CheatInfo *r = rowOf(id);
    // A text id of 0, like an unknown cheat, falls back to the default menu text.
    return langGet(r && r->text_bank_id ? r->text_bank_id : CHEAT_DEFAULT_MENU_TEXT);
}

void initCheatTextBuffer(void) {
    debCallNote("initCheatTextBuffer"); // the stage load's order, for its tests
    memset(g_CheatPlayerTextRelated, 0, sizeof g_CheatPlayerTextRelated);
}

// The ring of presses the front end uses while no player record exists.
static u16 sMenuRing[CHEAT_RING_PRESSES];
static u8 sMenuIndex, sMenuCount;

// Pointers into whichever ring is in use, so writes through it change the owner's state. It refers
// to the player who was current when curRing was called, so fetch it again after changing players.
struct Ring {
    u16 *buf;
    u8 *index, *count;
};

static Ring curRing(void) {
    player *p = g_CurrentPlayer;
    if (p) return {p->cheatInputBuffer, &p->cheatInputBufferIndex, &p->cheatInputCount};
    return {sMenuRing, &sMenuIndex, &sMenuCount};
}

void disableOnscreenCheatText(void) {
    debCallNote("disableOnscreenCheatText"); // the stage load's order, for its tests
    // Only the position and count are reset. The old presses remain in the buffer, but a count of
    // 0 keeps the matcher from reading them.
    Ring r = curRing();
    *r.index = 0;
    *r.count = 0;
}

static s32 bitCount(u16 v) {
    s32 n = 0;
    // v & (v - 1) removes the lowest set bit, so the loop runs once per set bit: 0x000C becomes
    // 0x0008, then 0, which counts 2.
    for (; v; v &= (u16)(v - 1)) n++;
    return n;
}

void cheatButtonSampleInput(void) {
    debCallNote("cheatButtonSampleInput"); // the stage load's and tick's order, for their tests
    s32 pad = g_CurrentPlayer ? get_cur_playernum() : 0;
    u16 held = joyGetButtons(pad, 0xFFFF), pressed = joyGetButtonsPressedThisFrame(pad, 0xFFFF);
    u16 shoulders = held & SHOULDERS;
    // Shoulder buttons that are down are removed, so pressing one alone leaves fresh at 0 and the
    // ring untouched.
    u16 fresh = pressed & (u16)~shoulders;
    if (fresh) {
        Ring r = curRing();
        // A press counts only if it is a single button with no other non-shoulder button down.
        // Anything else empties the count, so the whole sequence must be entered again.
        if (bitCount(fresh) == 1 && (held & (u16)~SHOULDERS) == fresh) {
            // The shoulders held at that moment are stored in the same word, so a sequence step
            // can ask for a combination such as L plus one button.
            r.buf[*r.index] = (u16)(pressed | shoulders);
            *r.index = (u8)((*r.index + 1) % CHEAT_RING_PRESSES);
            // The count stops at 20 while the index keeps wrapping, so the ring then holds the
            // latest 20 presses.
            if (*r.count < CHEAT_RING_PRESSES) (*r.count)++;
        } else {
            *r.count = 0;
        }
    }
    cheatTryActivateFromInputBuffer();
}

void cheatTryActivateFromInputBuffer(void) {
    // Exactly one context bit applies at a time, with the front end taking precedence over the
    // player count.
    u32 applies = lvlGetCurrentStageToLoad() == LEVEL_FRONT_END ? CHEAT_MASK_MENUS
                  : multi()                                     ? CHEAT_MASK_MPGAME
                                                                : CHEAT_MASK_SPGAME;
    Ring r = curRing();
    for (const CheatInfo *row = g_CheatInfo; row->cheat_id; row++) {
        const s32 need = row->requiredInputCount;
        // Rows without a sequence must be skipped first: with need at 0 they would match at once.
        if (!row->cheatbuttons || *r.count < need || !(row->maskfield & applies)) continue;
        // The index is the next slot to write, so the latest presses end just before it. With
        // index 3 and need 10 this gives (3 - 10 + 20) % 20 = 13, and the comparison reads slots
        // 13 to 19 and then 0 to 2. Adding 20 keeps the remainder from going negative.
        s32 at = (*r.index - need + CHEAT_RING_PRESSES) % CHEAT_RING_PRESSES;
        bool match = true;
        for (s32 k = 0; k < need && match; k++) match = r.buf[(at + k) % CHEAT_RING_PRESSES] == row->cheatbuttons[k];
        // After a match the count is emptied, which keeps the same presses from firing again next
        // frame and stops later rows from matching in this pass.
        if (!match) continue;
        *r.count = 0;
        // Entering the sequence of an active cheat turns it off. The handlers are called directly,
        // so a cheat that isn't global affects only the player who typed it.
        if (cheatIsActive(row->cheat_id) && !(row->maskfield & CHEAT_MASK_SHOW_TEXT))
            cheatButtonHandleCheatsTurnedOff(row->cheat_id);
        else
            cheatButtonHandleCheatsTurnedOn(row->cheat_id);
    }
}

// The movement step's view of the turbo and position-readout cheats.
s32 jarnviewTurboModeOn(void) { return get_debug_fast_jarn_flag(); }
// Reads the debug flag and not the cheat's active bit, so the answer is the same whichever player
// is current.
s32 jarnviewDebugPosOn(void) { return get_debug_testingmanpos_flag(); }
