// The match sheet's view of the multiplayer setup: rows of choices built
// from the setup's tables, one choice applied through the option registry or
// the settings reader, and the names, counts, portraits and cheats the sheet
// shows; match files saved and loaded by name.
#include "port_mpov.h"

#include "game/menu/lang.h"
#include "game/menu/menu_handlers.h"
#include "game/menu/menudriver.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/mpsettext.h"
#include "game/menu/mpsetup.h"
#include "game/menu/mpweapons.h"
#include "game/model/image.h"
#include "game/player/cheat.h"
#include "port_profiles.h"
#include "port_settings.h"

#include <stdio.h>
#include <string.h>

// --- Text --------------------------------------------------------------------------------------

int portMpOvText(char *dst, const char *src) {
    int n = 0;
    if (src) {
        // The loop stops one byte short of MPOV_TEXT_BYTES so the terminator always fits. A null
        // src skips the loop and gives an empty string of length 0, and dst must hold
        // MPOV_TEXT_BYTES whatever the length of src.
        for (const char *s = src; *s && n < MPOV_TEXT_BYTES - 1; s++) {
            if (*s == '\n') {
                // A newline at the very start or end is dropped, and one between words becomes a
                // space: "\nA\nB\n" comes out as "A B" with a return of 3.
                if (n == 0 || s[1] == '\0') continue;
                dst[n++] = ' ';
            } else {
                dst[n++] = *s;
            }
        }
    }
    dst[n] = '\0';
    return n;
}

// The text keeps the trailing newline of menu strings. A named or custom set is formatted into one
// static buffer, so the pointer holds that text only until the next such call. The name is cut at
// 23 characters, which with newline and terminator takes 25 of the 32 bytes.
const char *portWsetRowText(void) {
    static char text[32];
    const s32 set = getMPWeaponSet();
    if (set == MP_WEAPON_SET_RANDOM) return "Random\n";
    if (set == MP_WEAPON_SET_RANDOM_SET) return "Random Set\n";
    const char *name = portWsetCurrent();
    snprintf(text, sizeof text, "%.23s\n", name && name[0] ? name : "Custom");
    return text;
}

// Indexed directly by item number, so the order is fixed and "?" keeps the place of items without
// a name here. The length must stay equal to the bound in portMpOvWeaponName.
static const char *const kWeaponNames[30] = {
    "Slappers",
    "?",
    "?",
    "Throwing Knife",
    "RE7",
    "RE7 Silenced",
    "VK44 Vostrel",
    "Tresk",
    "KR7 Sarkov",
    "SRM 9mm",
    "D7K Kessel",
    "?",
    "?",
    "AR9 Assault",
    "RC-P90",
    "?",
    "Auto Shotgun",
    "Sniper Rifle",
    "Lynx Magnum",
    "Zalven Gun",
    "?",
    "?",
    "Sorvane Laser",
    "?",
    "Grenade Launcher",
    "Rocket Launcher",
    "Hand Grenade",
    "Timed Mine",
    "Proximity Mine",
    "Remote Mine",
};

const char *portMpOvWeaponName(int item) {
    return (item >= 0 && item < 30) ? kWeaponNames[item] : "?";
}

// --- Characters, arenas, cheats ------------------------------------------------------------

static bool charRow(int c) {
    return c >= 0 && c < MP_CHAR_ROWS;
}

int portMpOvCharCount(void) {
    return MP_CHAR_ROWS;
}
int portMpOvCharAt(int pos) {
    return portMpCharAt(pos);
}

// The result lives in one static buffer: a caller that needs two names at once must copy the first
// before asking for the second.
const char *portMpOvCharName(int c) {
    static char name[MPOV_TEXT_BYTES];
    portMpOvText(name, portMpCharName(c));
    return name;
}

// An index outside the character table gets the fixed photo 14 instead of reading past
// mp_chr_setup.
int portMpOvCharPhoto(int c) {
    return charRow(c) ? mp_chr_setup[c].select_photo : 14;
}
int portMpOvPlayerChar(int p) {
    return (p >= 0 && p < 4) ? player_char[p] : -1;
}

// A bad player slot or character row is ignored, so player_char never receives an index through
// here that the character table could not serve.
void portMpOvSetPlayerChar(int p, int c) {
    if (p >= 0 && p < 4 && charRow(c)) player_char[p] = c;
}

int portMpOvArenaCount(void) {
    return MP_ARENA_ROWS;
}
// The first word of the arena's photo entry: the texture number (the arena
// grid draws the same entry); -1 outside the arenas or before the table is set.
int portMpOvArenaTexture(int a) {
    if (a < 0 || a >= MP_ARENA_ROWS || !mpstageselimages) return -1;
    // The arena's photo is itself an index into a second table, so it needs its own range check
    // before mpstageselimages is read.
    const s32 photo = multi_stage_setups[a].photo;
    if (photo < 0 || photo >= MPSTAGESEL_IMAGE_COUNT) return -1;
    return (int)mpstageselimages[photo].texturenum;
}

#define MPOV_CHEATS 4
// Parallel to kCheatNames: position k in both arrays is the same cheat, and callers pass k, not
// the cheat's own id. A new entry goes at the same place in both, with MPOV_CHEATS raised.
static const s32 port_cheat_ids[MPOV_CHEATS] = {CHEAT_LINEMODE, CHEAT_PORT_SNIPER_ROCKET, CHEAT_PORT_ENEMY_FF,
                                                CHEAT_PORT_UNLOCK_DOORS};
static const char *const kCheatNames[MPOV_CHEATS] = {"Line Mode", "Sniper Rifle + Rockets",
                                                     "Enemy Friendly Fire", "Unlock All Doors"};

static bool cheatOk(int k) {
    return k >= 0 && k < MPOV_CHEATS;
}
int portMpOvCheatCount(void) {
    return MPOV_CHEATS;
}
const char *portMpOvCheatName(int k) {
    return cheatOk(k) ? kCheatNames[k] : "";
}
int portMpOvCheatOn(int k) {
    return cheatOk(k) && g_CheatActivated[port_cheat_ids[k]] != 0;
}

void portMpOvCheatSet(int k, int on) {
    if (!cheatOk(k)) return;
    // The flag is stored as 0 or 1 before update_menu15_cheat runs, so that call comes after the
    // new state is in place.
    g_CheatActivated[port_cheat_ids[k]] = on != 0;
    update_menu15_cheat();
}

// --- Match files -----------------------------------------------------------------------------

int portMpOvMatchLoad(const char *name) {
    static char text[MPOV_MATCH_TEXT_BYTES];
    // A failed read returns before anything is applied, leaving both the setup and the current
    // match name as they were.
    if (!portMpSetRead(name, text, sizeof text)) return 0;
    portMpSetApplyText(text);
    portMpSetSetCurrent(name);
    return 1;
}

int portMpOvMatchSave(const char *name) {
    static char text[MPOV_MATCH_TEXT_BYTES];
    char clean[MPOV_KEY_BYTES];
    // From here on only the cleaned name is used: in the text, for the file and as the current
    // match. A name that cannot be cleaned ends the save.
    if (!name || !portWsetCleanName(name, clean, sizeof clean)) return 0;
    if (portMpSetBuildText(clean, text, sizeof text) < 0) return 0;
    if (!portMpSetWrite(clean, text)) return 0;
    // The current name changes only after the write has succeeded, so a failed save does not leave
    // the setup pointing at a file that was not written.
    portMpSetSetCurrent(clean);
    return 1;
}

// --- Rows ------------------------------------------------------------------------------------

typedef struct Sheet {
    // The caller's array, filled in place and not owned here.
    PortMpOvRow *rows;
    // n is both the number of rows filled and the index of the next free one, and it stays at or
    // below cap.
    int cap, n;
} Sheet;

// Returns null once the array is full, so every caller tests the result. The row starts zeroed,
// which means no choices, not locked and an empty value, with cur at -1 for nothing marked.
static PortMpOvRow *addRow(Sheet *s, const char *key, const char *label, int section) {
    if (s->n >= s->cap) return nullptr;
    PortMpOvRow *r = &s->rows[s->n++];
    memset(r, 0, sizeof *r);
    snprintf(r->key, sizeof r->key, "%s", key);
    portMpOvText(r->label, label);
    r->section = section;
    r->cur = -1;
    return r;
}

// values and choice run in parallel, and choices beyond MPOV_CHOICES are dropped silently. The
// label is copied, so passing text from a shared static buffer is fine.
static void addChoice(PortMpOvRow *r, int value, const char *label) {
    if (r->count >= MPOV_CHOICES) return;
    r->values[r->count] = value;
    portMpOvText(r->choice[r->count], label);
    r->count++;
}

// Marks the choice standing for current and shows its label.
static void markCurrent(PortMpOvRow *r, int current) {
    // cur is a position in the choices, not the value itself: with values 0, 2 and 5 and a current
    // of 5, cur becomes 2. When nothing matches, cur stays -1 and the shown value is left as it
    // was, empty for a new row.
    r->cur = -1;
    for (int i = 0; i < r->count; i++) {
        if (r->values[i] == current) r->cur = i;
    }
    if (r->cur >= 0) memcpy(r->value, r->choice[r->cur], sizeof r->value);
}

// A locked row has text but no choices: the count goes back to 0 and cur to -1, so only the value
// is left to show.
static void lockWithValue(PortMpOvRow *r, const char *value) {
    r->locked = 1;
    r->count = 0;
    r->cur = -1;
    portMpOvText(r->value, value);
}

static const char *scenarioName(s32 s) {
    return langGet(mp_player_counts[s].stage);
}

static void describeScenario(Sheet *s, int count) {
    PortMpOvRow *r = addRow(s, "scenario", "Scenario", MPOV_SECTION_MATCH);
    if (!r) return;
    bool listed = false;
    for (s32 sc = SCENARIO_NORMAL; sc <= SCENARIO_HARRUN; sc++) {
        if (count < mp_player_counts[sc].min || count > mp_player_counts[sc].max) continue;
        addChoice(r, sc, scenarioName(sc));
        listed |= sc == scenario;
    }
    // The chosen scenario may not fit the player count, for example after the count has changed.
    // It is then added last so the row can still mark it; the check comes first because
    // scenarioName indexes a table with it.
    if (!listed && portMpSetupScenarioOk(scenario)) addChoice(r, scenario, scenarioName(scenario));
    markCurrent(r, scenario);
}

static void describeArena(Sheet *s) {
    PortMpOvRow *r = addRow(s, "level", "Arena", MPOV_SECTION_MATCH);
    if (!r) return;
    for (s32 a = 0; a < MP_ARENA_ROWS; a++) {
        // Locked arenas are left out, so a choice's position can differ from its arena row; the
        // row number travels as the choice's value. If the selected arena is locked, nothing is
        // marked.
        if (check_if_mp_stage_unlocked(a))
            addChoice(r, a, langGet(multi_stage_setups[a].select_screen_text_preset));
    }
    markCurrent(r, MP_stage_selected);
}

// unit is a format string that takes one integer, such as "%d Min", while none is the plain text
// for a table entry of 0.
static void describeLimit(Sheet *s, const char *key, const char *label, const s32 *table, int n,
                          const char *unit, const char *none, s32 limit) {
    PortMpOvRow *r = addRow(s, key, label, MPOV_SECTION_MATCH);
    if (!r) return;
    int at = -1;
    for (int i = 0; i < n; i++) {
        char text[MPOV_TEXT_BYTES];
        if (table[i] == 0)
            snprintf(text, sizeof text, "%s", none);
        else
            snprintf(text, sizeof text, unit, table[i]);
        addChoice(r, table[i], text);
        // This relies on the table rising, since each entry not above the limit replaces the one
        // before. at also serves as a choice position, which holds as long as addChoice drops none
        // of the entries.
        if (table[i] <= limit) at = i;
    }
    // The last choice not above the limit (a limit of 7 minutes shows 5).
    r->cur = at;
    if (at >= 0) memcpy(r->value, r->choice[at], sizeof r->value);
}

static void describeLimits(Sheet *s) {
    // In this scenario all three rows are locked with fixed texts, and the stored limits in
    // port_mp_lim are not consulted.
    if (scenario == SCENARIO_SEFA) {
        const char *keys[3] = {"time", "kills", "lives"}, *labels[3] = {"Time Limit", "Kill Limit", "Lives"};
        const char *values[3] = {"None", "None", "2"};
        for (int i = 0; i < 3; i++) {
            if (PortMpOvRow *r = addRow(s, keys[i], labels[i], MPOV_SECTION_MATCH))
                lockWithValue(r, values[i]);
        }
        return;
    }
    describeLimit(s, "time", "Time Limit", port_lim_time, MP_LIM_TIME_CHOICES, "%d Min", "None",
                  port_mp_lim[0]);
    if (scenario == SCENARIO_BRAKK) {
        if (PortMpOvRow *r = addRow(s, "kills", "Kill Limit", MPOV_SECTION_MATCH)) lockWithValue(r, "None");
    } else {
        describeLimit(s, "kills", "Kill Limit", port_lim_kills, MP_LIM_KILLS_CHOICES, "%d", "None",
                      port_mp_lim[1]);
    }
    describeLimit(s, "lives", "Lives", port_lim_lives, MP_LIM_LIVES_CHOICES, "%d", "Unlimited",
                  port_mp_lim[2]);
}

// The custom name arrives with a newline and in portWsetRowText's static buffer; addChoice and
// lockWithValue both copy it through portMpOvText, which strips the newline.
static const char *weaponSetName(s32 set) {
    if (set >= 0 && set < MP_WEAPON_SET_BUILTIN) return langGet(portMpWeaponSetTextID(set));
    if (set == MP_WEAPON_SET_CUSTOM) return portWsetRowText();
    if (set == MP_WEAPON_SET_RANDOM) return "Random";
    if (set == MP_WEAPON_SET_RANDOM_SET) return "Random Set";
    return "?";
}

static void describeWeapons(Sheet *s, int online) {
    PortMpOvRow *r = addRow(s, "weapons", "Weapons", MPOV_SECTION_MATCH);
    if (!r) return;
    const s32 set = getMPWeaponSet();
    if (!unlock_weapon_select) {
        lockWithValue(r, weaponSetName(set));
        return;
    }
    for (s32 n = 0; n < MP_WEAPON_SET_BUILTIN; n++)
        addChoice(r, n, weaponSetName(n));
    // The custom set is listed only while it is the current one, so that the row can mark it;
    // portMpOvSet refuses it as a choice.
    if (set == MP_WEAPON_SET_CUSTOM) addChoice(r, MP_WEAPON_SET_CUSTOM, portWsetRowText());
    // Online the two random sets are not offered, so if one of them is current the row has no
    // marked choice and an empty value.
    if (!online) {
        addChoice(r, MP_WEAPON_SET_RANDOM, "Random");
        addChoice(r, MP_WEAPON_SET_RANDOM_SET, "Random Set");
    }
    markCurrent(r, set);
}

// Teams can be chosen: a match of more than two without an item holder.
static bool teamsChoosable(void) {
    return gamemode == GAMEMODE_MULTI && selected_num_players > 2 && scenario != SCENARIO_BRAKK &&
           scenario != SCENARIO_OSTAK;
}

static void describeTeams(Sheet *s, int count) {
    PortMpOvRow *r = addRow(s, "teams", "Teams", MPOV_SECTION_MATCH);
    if (!r) return;
    if (!teamsChoosable()) {
        lockWithValue(r, "Off");
        return;
    }
    addChoice(r, 0, "Off");
    addChoice(r, 1, "On");
    // cur is set by hand rather than through markCurrent because the value shown for "On" is the
    // split of the teams, not the choice's label.
    r->cur = port_mp_teams_on ? 1 : 0;
    if (!port_mp_teams_on) {
        portMpOvText(r->value, "Off");
        return;
    }
    // Team 0 counts as red and any other number as blue: teams 0, 1, 1 among three players read "1
    // v 2".
    int red = 0, blue = 0;
    for (int i = 0; i < count; i++)
        (port_mp_team[i] == 0 ? red : blue)++;
    char text[MPOV_TEXT_BYTES];
    snprintf(text, sizeof text, "%d v %d\n", red, blue);
    portMpOvText(r->value, text);
}

static void describePlayers(Sheet *s, int count) {
    // Keys and labels count players from 1 and the arrays from 0, so "health1" shows
    // player_handicap[0]. Rows come out player by player, each health row followed by that
    // player's team row when there is one.
    for (int n = 1; n <= count; n++) {
        char key[MPOV_KEY_BYTES], label[MPOV_TEXT_BYTES];
        snprintf(key, sizeof key, "health%d", n);
        snprintf(label, sizeof label, "Player %d Health", n);
        if (PortMpOvRow *r = addRow(s, key, label, MPOV_SECTION_PLAYER)) {
            const s32 row = player_handicap[n - 1];
            // Without the unlock the row shows the current handicap as fixed text. The row number
            // is checked before it indexes the table, and an invalid one shows as empty.
            if (!unlock_handicap) {
                lockWithValue(r,
                              portMpSetupHandicapOk(row) ? langGet(MP_handicap_table[row].text_preset) : "");
            } else {
                for (s32 h = 0; h < MP_HANDICAP_ROWS; h++)
                    addChoice(r, h, langGet(MP_handicap_table[h].text_preset));
                markCurrent(r, row);
            }
        }
        if (!port_mp_teams_on || !teamsChoosable()) continue;
        snprintf(key, sizeof key, "team%d", n);
        snprintf(label, sizeof label, "Player %d Team", n);
        if (PortMpOvRow *r = addRow(s, key, label, MPOV_SECTION_PLAYER)) {
            addChoice(r, 0, "Red");
            addChoice(r, 1, "Blue");
            markCurrent(r, port_mp_team[n - 1]);
        }
    }
}

static void describeOptions(Sheet *s) {
    // Rows belong to the options section until a separator turns up in the table; every row after
    // it goes to the cheats section.
    int section = MPOV_SECTION_OPTIONS;
    for (int i = 0; i < PORT_SHEET_MPOPTS_ROWS; i++) {
        const PortSheetRow *row = &port_sheet_rows_mpopts[i];
        if (row->kind == PORT_SHEET_KIND_SEPARATOR) {
            section = MPOV_SECTION_CHEATS;
            continue;
        }
        if (row->kind != PORT_SHEET_KIND_OPTION || !row->key) continue;
        const int opt = portOptFind(row->key);
        if (opt < 0 || !portOptAvailable(opt)) continue;
        PortMpOvRow *r = addRow(s, row->key, portOptLabel(opt), section);
        // A full array ends the walk, since no later option could be added either.
        if (!r) return;
        // The choice's value is the option's value index, the same number portMpOvSet hands to
        // portOptSetIndex.
        const int values = portOptValueCount(opt);
        for (int v = 0; v < values; v++)
            addChoice(r, v, portOptValueTextAt(opt, v));
        markCurrent(r, portOptValueIndex(opt));
    }
}

int portMpOvDescribe(PortMpOvRow *rows, int cap, int online) {
    // A null array or a cap of 0 or less becomes a capacity of 0: every addRow then fails and the
    // result is 0. The calls below fix the order of the rows, and when space runs out the later
    // ones are lost.
    Sheet s = {rows, cap > 0 && rows ? cap : 0, 0};
    const int count = portMpSetupPlayerCount();
    describeScenario(&s, count);
    describeArena(&s);
    describeLimits(&s);
    describeWeapons(&s, online);
    describeTeams(&s, count);
    describePlayers(&s, count);
    describeOptions(&s);
    return s.n;
}

// --- Applying a choice -------------------------------------------------------------------------

int portMpOvSet(const char *key, int value) {
    if (!key) return 0;
    // Keys starting with "mp_" are the option rows of describeOptions and go to the registry by
    // value index. An unknown option or a refused index returns 0. Other keys go on to the
    // settings reader below.
    if (strncmp(key, "mp_", 3) == 0) {
        const int opt = portOptFind(key);
        return opt >= 0 && portOptSetIndex(opt, value) ? 1 : 0;
    }
    // A custom set needs its slots: the sheet's editor applies those itself.
    if (strcmp(key, "weapons") == 0 && value == MP_WEAPON_SET_CUSTOM) return 0;
    static char line[64]; // the reader splits it in place
    // The choice is written as a line of a match file: key "time" with value 10 becomes "time=10".
    // A line that would not fit is rejected whole rather than applied cut short.
    const int n = snprintf(line, sizeof line, "%s=%d", key, value);
    if (n < 0 || n >= (int)sizeof line) return 0;
    portMpSetApplyText(line);
    // 1 here means the line was handed to the reader, whose own outcome is not reported back.
    return 1;
}
