// The match settings text (writer and reader) and the net match-start record
// (builder and header check).
#include "game/menu/mpsettext.h"

#include "game/level/lvl.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/menudriver.h"
#include "game/menu/mpmenus.h"
#include "game/menu/mpsetup.h"
#include "game/menu/mpweapons.h"
#include "port_console.h"
#include "port_net_lobby.h"
#include "port_profiles.h"
#include "port_settings.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

// Carries a match setup in two forms: a text of key=value lines, and a binary record made of a
// fixed header followed by that same text. The writer prints the live settings. The reader gathers
// most values first and applies them together at the end, but sets gameplay options line by line,
// keeping the player's own values in sSessionOpts when the text came from a peer.
// portNetMatchCapture settles teams, weapons and stage before it writes, so that header and text
// agree, and portNetMatchStartCheck tests the header's fields on the receiving side.
#define OPT(key)                                                                                             \
    { PORT_SHEET_KIND_OPTION, key, nullptr, 0 }

// The writer prints the options in this order. The separator takes up one row but has no key, so
// it yields no line.
const PortSheetRow port_sheet_rows_mpopts[PORT_SHEET_MPOPTS_ROWS] = {
    OPT("mp_sight_on_screen"),
    OPT("mp_no_auto_aim"),
    OPT("mp_aim_lock"),
    OPT("mp_show_names"),
    OPT("mp_always_crosshair"),
    OPT("mp_fix_shootthrough"),
    OPT("mp_spawn_weapon"),
    OPT("mp_random_spawns"),
    OPT("mp_head_roll"),
    OPT("mp_unlimited_explosions"),
    OPT("mp_harrun_health"),
    OPT("mp_no_armor"),
    OPT("mp_hud_wide"),
    OPT("mp_pillarbox"),
    {PORT_SHEET_KIND_SEPARATOR, nullptr, nullptr, 0},
    OPT("mp_friendly_fire"),
    OPT("mp_invisibility"),
    OPT("mp_grob_mode"),
    OPT("mp_tiny_players"),
    OPT("mp_paintball"),
    OPT("mp_no_radar"),
    OPT("mp_turbo_mode"),
    OPT("mp_unlimited_ammo"),
};

// --- Writer -------------------------------------------------------------------------------------

// A text being written: each line is printed at the running length into the
// room left; the length counts what every print would have written, so one
// check at the end tells whether the text fit.
typedef struct TextOut {
    char *text;
    // Counts the closing NUL, so a text fits only while len stays below it.
    s32 cap;
    // Goes on growing past cap once the room is used up, and is 64 bits wide so that the sum does
    // not overflow an int.
    s64 len;
} TextOut;

__attribute__((format(printf, 2, 3))) static void textLine(TextOut *o, const char *fmt, ...) {
    // With no room left, vsnprintf gets a null pointer and size 0, which writes nothing but still
    // returns the length. With a cap of 16, the 13 characters of the first line and 11 of
    // "name=lobby" bring len to 24, and the final check fails.
    const s64 room = o->len < o->cap ? o->cap - o->len : 0;
    char *at = room > 0 ? o->text + o->len : nullptr;
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(at, (size_t)room, fmt, ap);
    va_end(ap);
    if (n > 0) o->len += n;
}

int portMpSetBuildText(const char *name, char *text, int cap) {
    TextOut o = {text, cap < 0 ? 0 : cap, 0};
    // A null buffer is treated as one without room, so the result is -1.
    if (!text) o.cap = 0;
    textLine(&o, "[mpsettings]\n");
    textLine(&o, "name=%s\n", name ? name : "");
    textLine(&o, "version=%d\n", MPSET_TEXT_VERSION);
    // The team scenarios travel only in the record's header.
    textLine(&o, "scenario=%d\n", scenario < SCENARIO_2v2 ? scenario : 0);
    textLine(&o, "level=%d\n", MP_stage_selected);
    textLine(&o, "time=%d\n", port_mp_lim[0]);
    textLine(&o, "kills=%d\n", port_mp_lim[1]);
    textLine(&o, "lives=%d\n", port_mp_lim[2]);
    textLine(&o, "teams=%d\n", port_mp_teams_on);
    for (s32 i = 0; i < 4; i++) textLine(&o, "team%d=%d\n", i + 1, port_mp_team[i]);
    const s32 set = getMPWeaponSet();
    textLine(&o, "weapons=%d\n", set);
    // Other sets are known by their number alone; the custom one has to list its weapon in every
    // slot, since the reader refuses a partial list.
    if (set == MP_WEAPON_SET_CUSTOM) {
        const char *wname = portWsetCurrent();
        textLine(&o, "weapons_name=%s\n", wname ? wname : "");
        s32 items[MP_WEAPON_SLOTS];
        portMpWeaponSetItems(MP_WEAPON_SET_CUSTOM, items);
        for (s32 i = 0; i < MP_WEAPON_SLOTS; i++) textLine(&o, "weapon%d=%d\n", i + 1, items[i]);
    }
    for (s32 i = 0; i < 4; i++) textLine(&o, "health%d=%d\n", i + 1, player_handicap[i]);
    textLine(&o, "[gameplay]\n");
    for (const PortSheetRow &row : port_sheet_rows_mpopts) {
        if (row.kind != PORT_SHEET_KIND_OPTION || !row.key) continue;
        const int opt = portOptFind(row.key);
        char value[32];
        // An option that is not found, or has no value to print, is left out, and a reader then
        // keeps its own setting.
        if (opt < 0 || !portOptValueIni(opt, value, sizeof value)) continue;
        textLine(&o, "%s=%s\n", row.key, value);
    }
    // Equal lengths fail too, because the NUL needs a byte. After -1 the buffer may hold a text
    // that was cut short.
    return o.len < o.cap ? (int)o.len : -1;
}

int portMpSettingsCapture(char *text, int cap) {
    return portMpSetBuildText("lobby", text, cap);
}

// --- Reader -------------------------------------------------------------------------------------

// Options a peer's text changed this session, with the player's own values.
static struct {
    s32 count;
    s32 opt[PORT_SHEET_MPOPTS_ROWS];
    s32 value[PORT_SHEET_MPOPTS_ROWS];
} sSessionOpts;

static void sessionRemember(int opt) {
    // Only the first change is remembered. On a second text the current value is already the
    // host's, and storing it would lose the player's own.
    for (s32 i = 0; i < sSessionOpts.count; i++) {
        if (sSessionOpts.opt[i] == opt) return;
    }
    if (sSessionOpts.count >= PORT_SHEET_MPOPTS_ROWS) return;
    sSessionOpts.opt[sSessionOpts.count] = opt;
    // Reads the value in force now, so this has to run before the option is changed.
    sSessionOpts.value[sSessionOpts.count] = portOptGet(opt);
    sSessionOpts.count++;
}

void portMpSettingsSessionEnd(void) {
    // Without remembered options nothing is restored and no save is made.
    if (sSessionOpts.count == 0) return;
    for (s32 i = 0; i < sSessionOpts.count; i++) portOptSetValueQuiet(sSessionOpts.opt[i], sSessionOpts.value[i]);
    sSessionOpts.count = 0;
    // Anything the player saved meanwhile wrote the host's values too.
    portOptSave();
}

// Only the mp_ options this text format carries (never another setting).
static int sheetOption(const char *key) {
    if (strncmp(key, "mp_", 3) != 0) return -1;
    return portOptFind(key);
}

// "keyN" for N from 1 to top, exactly that long: N, else 0.
static s32 numberedKey(const char *key, const char *stem, s32 top) {
    const size_t n = strlen(stem);
    // The key must be the stem and one more character, so top cannot usefully exceed 9. With stem
    // "team" and top 4, "team3" gives 3, while "team", "team12" and "teams" give 0.
    if (strncmp(key, stem, n) != 0 || strlen(key) != n + 1) return 0;
    const s32 d = key[n] - '0';
    return d >= 1 && d <= top ? d : 0;
}

// Holds what the text said until all lines are read. A number of -1 means the key was absent, and
// applyValues then mostly keeps the current setting.
typedef struct MpTextValues {
    s32 scenario, level, time, kills, lives, teams, weapons;
    s32 team[4], health[4];
    s32 weapon[MP_WEAPON_SLOTS];
    // Bit i is set once the key for weapon slot i + 1 has been seen.
    s32 slotMask;
    char weaponsName[MPSET_WEAPONS_NAME_MAX + 1];
} MpTextValues;

static void readLine(char *line, MpTextValues *v, bool remote) {
    // Carriage returns and spaces are cut from the end only, so a key has to start in the first
    // column.
    size_t len = strlen(line);
    while (len > 0 && (line[len - 1] == '\r' || line[len - 1] == ' ')) line[--len] = '\0';
    // Section headings are skipped like comments, so a key means the same under any of them.
    if (line[0] == ';' || line[0] == '[') return;
    char *eq = strchr(line, '=');
    if (!eq) return;
    *eq = '\0';
    const char *key = line;
    const char *value = eq + 1;
    const s32 num = portMpParseNumber(value);
    static const struct {
        const char *key;
        size_t at;
    } plain[] = {
        {"scenario", offsetof(MpTextValues, scenario)}, {"level", offsetof(MpTextValues, level)},
        {"time", offsetof(MpTextValues, time)},         {"kills", offsetof(MpTextValues, kills)},
        {"lives", offsetof(MpTextValues, lives)},       {"teams", offsetof(MpTextValues, teams)},
        {"weapons", offsetof(MpTextValues, weapons)},
    };
    // Matches the key against the table and stores through the field's offset, which is why each
    // field listed must be an s32. A key given twice keeps its last value.
    for (const auto &p : plain) {
        if (strcmp(key, p.key) != 0) continue;
        *(s32 *)((char *)v + p.at) = num;
        return;
    }
    if (strcmp(key, "weapons_name") == 0) {
        // A longer name is cut to MPSET_WEAPONS_NAME_MAX characters.
        snprintf(v->weaponsName, sizeof v->weaponsName, "%s", value);
        return;
    }
    if (s32 n = numberedKey(key, "team", 4)) {
        v->team[n - 1] = num;
        return;
    }
    if (s32 n = numberedKey(key, "health", 4)) {
        v->health[n - 1] = num;
        return;
    }
    if (s32 n = numberedKey(key, "weapon", MP_WEAPON_SLOTS)) {
        v->weapon[n - 1] = num;
        v->slotMask |= 1 << (n - 1);
        return;
    }
    const int opt = sheetOption(key);
    if (opt < 0) return;
    // The player's own text changes options for good; readText holds the saving until the last
    // line.
    if (!remote) {
        portOptSetIni(opt, value);
        return;
    }
    // Must come before the quiet set below, or the host's value would be stored as the player's.
    sessionRemember(opt);
    portOptSetIniQuiet(opt, value);
}

// Takes each value on its own: one that is absent or fails its test does not stop the others.
static void applyValues(const MpTextValues *v) {
    const s32 s = v->scenario;
    if (s >= SCENARIO_NORMAL && s < SCENARIO_2v2) {
        const s32 count = portMpSetupPlayerCount();
        // The scenario changes only if the present number of players suits it. This runs ahead of
        // the limits, teams and weapons so that the text's own values are applied on top of the
        // reset.
        if (count >= mp_player_counts[s].min && count <= mp_player_counts[s].max) reset_mp_options_for_scenario(s);
    }
    if (portMpSetupArenaOk(v->level) && check_if_mp_stage_unlocked(v->level)) MP_stage_selected = v->level;
    // Limits are passed on without a test here, -1 for an absent key included, so
    // portMpSetupSetLimit decides what to do with them.
    portMpSetupSetLimit(0, v->time);
    portMpSetupSetLimit(1, v->kills);
    portMpSetupSetLimit(2, v->lives);
    if (v->teams >= 0) port_mp_teams_on = v->teams != 0;
    for (s32 i = 0; i < 4; i++) {
        // Reduced to 0 or 1: "team2=5" puts player 2 on side 1, and an absent key leaves the side
        // alone.
        if (v->team[i] >= 0) port_mp_team[i] = v->team[i] != 0;
        if (portMpSetupHandicapOk(v->health[i])) player_handicap[i] = v->health[i];
    }
    portMpTeamsEnsure();
    const s32 w = v->weapons;
    // All slots must have been given. For three slots the full mask would be binary 111, and a
    // list lacking one would match neither branch, leaving the current set in place.
    if (w == MP_WEAPON_SET_CUSTOM && v->slotMask == (1 << MP_WEAPON_SLOTS) - 1) {
        portMpWeaponCustomApply(v->weapon);
        portWsetSetCurrent(v->weaponsName);
    } else if ((w >= 0 && w < MP_WEAPON_SET_CUSTOM && w < portMpWeaponSetCount()) || w == MP_WEAPON_SET_RANDOM ||
               w == MP_WEAPON_SET_RANDOM_SET) {
        setMPWeaponSet(w);
        // These sets have no saved name, so the one left from a custom set is cleared.
        portWsetSetCurrent("");
    }
}

static void readText(const char *text, bool remote) {
    // The lines are split in place: work on a copy, so callers may pass
    // constant text.
    static char copy[MPSET_TEXT_BYTES];
    MpTextValues v;
    memset(&v, 0xff, sizeof v); // every number -1: absent
    // Left at -1, the mask would stay -1 however many bits were added and never equal the full
    // one, so custom sets would be refused. The name needs its own reset because the fill leaves
    // it without a NUL.
    v.slotMask = 0;
    v.weaponsName[0] = '\0';
    // With null text all values stay absent, yet applyValues still runs.
    if (text) {
        snprintf(copy, sizeof copy, "%s", text);
        // Pairs with the release after the loop. A peer's options are set quietly instead and need
        // no hold.
        if (!remote) portOptSaveHold(1);
        for (char *line = copy; line;) {
            // The next line is found before readLine cuts up this one. A last line without a
            // newline is still read.
            char *next = strchr(line, '\n');
            if (next) *next++ = '\0';
            readLine(line, &v, remote);
            line = next;
        }
        if (!remote) portOptSaveHold(0); // the held changes are written once
    }
    // A peer never makes this machine roll its own weapons: the host sends a
    // roll as the custom set.
    if (remote && (v.weapons == MP_WEAPON_SET_RANDOM || v.weapons == MP_WEAPON_SET_RANDOM_SET)) {
        portConLogf("qv: mp: a peer's weapon set %d refused (random sets travel as their roll)\n", v.weapons);
        // Counts as absent from here on, so the weapon set in force stays.
        v.weapons = -1;
    }
    applyValues(&v);
}

void portMpSetApplyText(const char *text) {
    readText(text, false);
}

void portMpSettingsApply(const char *text) {
    readText(text, true);
}

// --- Match-start record ---------------------------------------------------------------------------

static void putWord(u8 *p, s32 v) {
    // Lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01. The
    // unsigned cast keeps the shift well defined for negative values, and -1 becomes four bytes of
    // 0xff.
    for (s32 b = 0; b < 4; b++) p[b] = (u8)((u32)v >> (8 * b));
}

static bool stageKnown(s32 stage) {
    for (const levelentry &row : levelinfotable) {
        if (row.levelID == stage) return true;
    }
    return false;
}

static s32 resolveArenaStage(void) {
    // An arena number that fails its test falls back to row 0, so the table is not indexed with
    // it.
    const s32 row = portMpSetupArenaOk(MP_stage_selected) ? MP_stage_selected : 0;
    // A row with a negative stage_id names no fixed stage, so one is drawn. Because this happens
    // once, on the capturing machine, the record can carry the result.
    if (multi_stage_setups[row].stage_id >= 0) return multi_stage_setups[row].stage_id;
    return portMpDrawArenaStage(); // -1: no row could ever be drawn
}

int portNetMatchCapture(void *out, int cap) {
    if (!out || cap < NETSTART_MIN_CAPACITY) return -1;
    const int members = portNetMemberCount();
    // The options are set up again only when the member count is valid and differs; a matching
    // count leaves the setup as chosen.
    if (members >= MP_PLAYERS_MIN && members <= MP_PLAYERS_MAX && members != selected_num_players)
        init_mp_options_for_scenario(members);
    portMpTeamsEnsure();
    // Every peer must place the host's weapons, not a roll of its own.
    portMpWeaponResolveRoll();
    const s32 stage = resolveArenaStage();
    // The same result goes into the local selection and the record, so both sides load one stage.
    selected_stage = stage;

    u8 head[NETSTART_HEADER];
    memset(head, 0, sizeof head);
    putWord(head + NETSTART_VERSION, MENU_NETSTART_VERSION);
    putWord(head + NETSTART_PLAYERS, selected_num_players);
    putWord(head + NETSTART_SCENARIO, scenario);
    putWord(head + NETSTART_ARENA, MP_stage_selected);
    putWord(head + NETSTART_STAGE, stage);
    putWord(head + NETSTART_LENGTH, game_length);
    putWord(head + NETSTART_WEAPONSET, getMPWeaponSet());
    for (s32 i = 0; i < 4; i++) {
        // A slot with no character chosen sends its own index, as the receiver checks all four
        // slots, used or not.
        putWord(head + NETSTART_CHARS + 4 * i, player_char[i] < 0 ? i : player_char[i]);
        putWord(head + NETSTART_HANDICAPS + 4 * i, player_handicap[i]);
        putWord(head + NETSTART_STYLES + 4 * i, controlstyle_player[i]);
        putWord(head + NETSTART_FLAGS + 4 * i, get_players_team_or_scenario_item_flag(i));
    }
    putWord(head + NETSTART_AIMSIGHT, aim_sight_adjustment);
    s32 aspect = 0;
    for (s32 m = 0; m < 4; m++) {
        const s32 screen = portMpLobbyMemberInt(m, "screen", 0);
        // Keeps the smallest value of at least 1000 among the chosen players: 1777, 1333 and 0
        // give 1333. The default stands in when none qualifies.
        if (m < selected_num_players && screen >= 1000 && (aspect == 0 || screen < aspect)) aspect = screen;
        putWord(head + NETSTART_FOVS + 4 * m, portMpLobbyMemberInt(m, "fov", NETSTART_DEFAULT_FOV));
    }
    putWord(head + NETSTART_ASPECT, aspect ? aspect : NETSTART_DEFAULT_ASPECT);

    u8 *rec = (u8 *)out;
    memcpy(rec, head, sizeof head);
    // One byte is held back for the NUL written below. If the text does not fit, out already
    // contains the header, so after -1 its contents must not be used.
    const int n = portMpSetBuildText("online", (char *)rec + NETSTART_HEADER, cap - NETSTART_HEADER - 1);
    if (n < 0) return -1;
    rec[NETSTART_HEADER + n] = '\0';
    // The size covers header, text and NUL: a text of 100 characters gives NETSTART_HEADER + 101.
    return n + NETSTART_HEADER + 1;
}

// Returns ok unchanged and logs a refusal. A player of -1 marks a field of the whole match; others
// are printed counting from 1.
static bool fieldOk(const char *what, s32 player, s32 value, bool ok) {
    if (ok) return true;
    if (player < 0) {
        portConLogf("qv: net: match start refused: %s %d out of range\n", what, value);
    } else {
        portConLogf("qv: net: match start refused: player %d's %s %d out of range\n", player + 1, what, value);
    }
    return false;
}

// Reads at fixed offsets and is given no length, so rec must hold the whole header. It stops at
// the first bad field, so a refused record logs one line.
s32 portNetMatchStartCheck(const u8 *rec) {
    const s32 players = netStartWord(rec + NETSTART_PLAYERS);
    const s32 wset = netStartWord(rec + NETSTART_WEAPONSET);
    const s32 stage = netStartWord(rec + NETSTART_STAGE);
    if (!fieldOk("player count", -1, players, portMpSetupPlayersOk(players))) return 0;
    const s32 scen = netStartWord(rec + NETSTART_SCENARIO);
    if (!fieldOk("scenario", -1, scen, portMpSetupScenarioOk(scen))) return 0;
    const s32 arena = netStartWord(rec + NETSTART_ARENA);
    if (!fieldOk("arena", -1, arena, portMpSetupArenaOk(arena))) return 0;
    // Checked apart from the arena, because the stage may have been drawn and then cannot be
    // worked out from the arena row.
    if (!fieldOk("stage", -1, stage, stageKnown(stage))) return 0;
    const s32 len = netStartWord(rec + NETSTART_LENGTH);
    if (!fieldOk("game length", -1, len, portMpSetupGameLengthOk(len))) return 0;
    if (!fieldOk("weapon set", -1, wset, wset >= 0 && wset <= MP_WEAPON_SET_CUSTOM)) return 0;
    const s32 aim = netStartWord(rec + NETSTART_AIMSIGHT);
    if (!fieldOk("aim and sight row", -1, aim, portMpSetupAimSightOk(aim))) return 0;
    for (s32 i = 0; i < 4; i++) {
        const s32 c = netStartWord(rec + NETSTART_CHARS + 4 * i);
        const s32 h = netStartWord(rec + NETSTART_HANDICAPS + 4 * i);
        const s32 st = netStartWord(rec + NETSTART_STYLES + 4 * i);
        const s32 f = netStartWord(rec + NETSTART_FLAGS + 4 * i);
        if (!fieldOk("character", i, c, portMpSetupCharOk(c)) || !fieldOk("handicap", i, h, portMpSetupHandicapOk(h)) ||
            !fieldOk("control style", i, st, portMpSetupControlStyleOk(st)) || !fieldOk("flag", i, f, f == 0 || f == 1))
            return 0;
    }
    return 1;
}
