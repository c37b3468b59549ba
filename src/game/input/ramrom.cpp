// Demo playback and recording. Playback reads the demo in place, bounded by
// the row's size and the header's file size, so a damaged or hostile demo in
// the ROM image ends with an exit line instead of reading past its data.
#include "ramrom.h"

#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/menu/menu.h"
#include "game/menu/menu_frontend.h"
#include "game/chr/chr.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "port_hwpace.h"
#include "port_env.h"
#include "port_input.h"
#include "port_joy.h"
#include "random.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>

// The header converters below use fixed file offsets and also walk the end of the struct as a word
// array. These checks tie the native layout to the file layout, so a changed field or different
// padding stops the build instead of shifting every later header value.
static_assert(offsetof(ramromfilestructure, size_cmds) == 24, "pads at 24");
static_assert(offsetof(ramromfilestructure, savefile) == 28, "save record at 28");
static_assert(offsetof(ramromfilestructure, totaltime_ms) == 124, "total time at 124");
static_assert(offsetof(ramromfilestructure, filesize) == 128, "file size at 128");
static_assert(offsetof(ramromfilestructure, mp_flags) == 212, "flags at 212");
static_assert(sizeof(ramromfilestructure) == RAMROM_HEADER_BYTES, "a demo header is 232 bytes");

// The recording goes here: the console's data address 0xF00000 in the port.
#define RAMROM_RECORD_BYTES (1u << 20)
// Seconds of the log lines: ticks at 60 a second.
#define RAMROM_TICKS_PER_SECOND 60
// The time limit ends the demo this many ticks before its recorded length.
#define RAMROM_TIME_MARGIN 60
// Header ranges: stage numbers, the weapon sets (built-in, custom, random),
// the handicap rows, and a day of ticks.
#define RAMROM_STAGE_MAX 99
#define RAMROM_WEAPON_SET_MAX 16
#define RAMROM_HANDICAP_MAX 10
// 60 * 60 * 60 * 24 is 5,184,000, which fits an s32 with ample room, so the limit arithmetic on an
// accepted total time cannot overflow.
#define RAMROM_MAX_TICKS (RAMROM_TICKS_PER_SECOND * 60 * 60 * 24)
// Scenario numbers that the settings capture stores for a team game whose own scenario is 0: three
// players, exactly two players on the flagged team, or any other split.
#define RAMROM_TEAM_SCENARIO_THREE 7
#define RAMROM_TEAM_SCENARIO_PAIR 5
#define RAMROM_TEAM_SCENARIO_DEFAULT 6

s32 g_portRandDrawCount;
s32 g_portRandTraceArmed;
s32 g_ramromRecordFlag;
s32 g_ramromPlayBackFlag;

// All zeros, so the 24 bytes after the header begin with a block of no fields and no samples. That
// is the terminator, and a demo started from this data ends cleanly on its first tick.
static const u8 sEmptyDemo[RAMROM_EMPTY_DEMO_BYTES] = {};

// A placeholder row has data, so it counts as filled when the table is scanned, and its locked
// value of 0 asks for no progress.
#define RAMROM_ROW {sEmptyDemo, RAMROM_EMPTY_DEMO_BYTES, 0}
ramrom_struct ramrom_table[RAMROM_DEMO_COUNT + 1] = {
    RAMROM_ROW, RAMROM_ROW, RAMROM_ROW, RAMROM_ROW, RAMROM_ROW, RAMROM_ROW, RAMROM_ROW,
    RAMROM_ROW, RAMROM_ROW, RAMROM_ROW, RAMROM_ROW, RAMROM_ROW, RAMROM_ROW, RAMROM_ROW,
    {nullptr, 0, 0},
};
#undef RAMROM_ROW

// The demo playing or recording: its header, the data with the end of what
// may be read, the cursor, and the current block.
static ramromfilestructure sHeader;
// sDemoData doubles as the "a demo is loaded" test. sDemoEnd is exclusive, and the cursor stays
// between the end of the header and sDemoEnd because readBlock checks a block's whole length
// before stepping over it.
static const u8 *sDemoData;
static const u8 *sDemoEnd;
static const u8 *address_demo_loaded;
// A copy of the current block's four header bytes. The samples are not copied: ramrom_blkbuf_3
// points into the demo data and is null for a block that brings none, so the data must stay in
// place while the demo plays.
static ramrom_seed ramrom_blkbuf_2;
static const u8 *ramrom_blkbuf_3;
// The current block may be fed to the ring (not the terminator or a bad block).
static bool sBlockLive;

// is_ramrom_flag says that a demo is playing. ramrom_demo_related_3 says that the demo's settings
// were installed and have to be undone at stage end. A stage load sets both, while the test seam
// sets only the first.
static s32 is_ramrom_flag;
static s32 ramrom_demo_related_3;
static s32 recording_ramrom_flag;
static s32 record_slot_num;
// The game's own settings, captured just before a demo's are installed and put back by
// stop_demo_playback.
static ramromfilestructure g_ramromfilestructure;

static s32 port_demo_ticks;
static s32 port_demo_exit_logged;
static s32 port_demo_desync_noted;
static s32 port_demo_lastdraws;

// The recording and its write cursor.
static u8 *sRecordBuf;
// Bytes written so far, header included. It is both the place of the next write and the size
// reported for the recording.
static u32 sRecordAt;
static bool sRecordFull;

// Cached switches: -1 unread.
static s32 sStrict = -1;
static s32 sDiag = -1;
static s32 sPosTrace = -1;
static s32 sHwCal = -1;
// Has one more state than the switches above: -2 is unread, -1 is no trace, and 0 or more is the
// tick to trace.
static s32 sRngTraceTick = -2;

// Only the variable's presence counts, so a value of "0" also turns the switch on. The answer is
// kept until clear_ramrom_block_buffer_heading_ptrs resets the cache to -1.
static s32 switchSet(s32 *cache, const char *name) {
    if (*cache < 0) *cache = portEnvGet(name) != nullptr;
    return *cache;
}

// The bytes are widened to u32 before shifting, since a byte of 0x80 or more shifted left by 24
// would not fit a signed int.
static u32 be32(const u8 *p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }
static u64 be64(const u8 *p) { return (u64)be32(p) << 32 | be32(p + 4); }
static void put32(u8 *p, u32 v) {
    p[0] = (u8)(v >> 24);
    p[1] = (u8)(v >> 16);
    p[2] = (u8)(v >> 8);
    p[3] = (u8)v;
}
static void put64(u8 *p, u64 v) {
    put32(p, (u32)(v >> 32));
    put32(p + 4, (u32)v);
}

// The header's words in file order after the save record (offset 124 on).
static u32 *headerTailWords(ramromfilestructure *h) { return (u32 *)&h->totaltime_ms; }
// (232 - 124) / 4 is 27 words: nine single values from the total time to the weapon set, three
// groups of four, the aim option, four flags and the padding word.
#define RAMROM_TAIL_WORDS ((RAMROM_HEADER_BYTES - 124) / 4)

// Reads byte by byte, so the file data needs no alignment. No value is range-checked here; the
// caller does that before using the header.
static void headerFromFile(ramromfilestructure *h, const u8 *p) {
    h->randomseed = be64(p);
    h->randomizer = be64(p + 8);
    h->stagenum = (s32)be32(p + 16);
    h->difficulty = (s32)be32(p + 20);
    h->size_cmds = be32(p + 24);
    // The save record is copied whole, then its three multi-byte fields are read again in
    // big-endian order. The remaining bytes carry over as they stand.
    memcpy(&h->savefile, p + 28, sizeof h->savefile);
    h->savefile.chksum1 = (s32)be32(p + 28);
    h->savefile.chksum2 = (s32)be32(p + 32);
    h->savefile.options = (u16)(p[40] << 8 | p[41]);
    u32 *tail = headerTailWords(h);
    for (u32 i = 0; i < RAMROM_TAIL_WORDS; i++) tail[i] = be32(p + 124 + i * 4);
}

// The exact inverse of headerFromFile. A field added to one must be added to the other, or a
// recording would not read back as it was written.
static void headerToFile(u8 *p, ramromfilestructure *h) {
    put64(p, h->randomseed);
    put64(p + 8, h->randomizer);
    put32(p + 16, (u32)h->stagenum);
    put32(p + 20, (u32)h->difficulty);
    put32(p + 24, h->size_cmds);
    memcpy(p + 28, &h->savefile, sizeof h->savefile);
    put32(p + 28, (u32)h->savefile.chksum1);
    put32(p + 32, (u32)h->savefile.chksum2);
    p[40] = (u8)(h->savefile.options >> 8);
    p[41] = (u8)h->savefile.options;
    u32 *tail = headerTailWords(h);
    for (u32 i = 0; i < RAMROM_TAIL_WORDS; i++) put32(p + 124 + i * 4, tail[i]);
}

static s32 stageTicks(void) { return g_GlobalTimer; }

// --- Exit and fade -----------------------------------------------------------------------

static void demoExit(const char *reason, u32 detail1, u32 detail2) {
    // Only the first reason is logged. The stage keeps running while the camera fades, so later
    // ticks may come here again with follow-on reasons that would hide the real one.
    if (!port_demo_exit_logged) {
        port_demo_exit_logged = 1;
        s32 t = stageTicks();
        printf("qv: demo exit: %s at tick %d, gametime %d vsyncs (~%ds), detail %x/%x\n", reason, port_demo_ticks, t,
               t / RAMROM_TICKS_PER_SECOND, detail1, detail2);
        fflush(stdout);
    }
    // Asking again during the fade would set the same mode once more on every tick, so a fade
    // already under way is left alone.
    if (jarnviewGetCameraMode() != CAMERAMODE_FADE_TO_TITLE) jarnviewSetCameraMode(CAMERAMODE_FADE_TO_TITLE);
}

void portRamromEscapeExit(const char *reason) {
    if (is_ramrom_flag) demoExit(reason, 0, 0);
}

// --- The demo table ----------------------------------------------------------------------

const u8 *portRamromFdata(s32 index) {
    if (index < 0 || index >= RAMROM_DEMO_COUNT) return nullptr;
    // A null row ends the table, so data behind a gap counts as absent. With rows 0 and 2 filled
    // and row 1 null, index 2 gives null.
    for (s32 i = 0; i < index; i++) {
        if (!ramrom_table[i].fdata) return nullptr;
    }
    return ramrom_table[index].fdata;
}

void portRamromRebase(s32 index, const u8 *fdata, u32 size) {
    if (index < 0 || index >= RAMROM_DEMO_COUNT) return;
    ramrom_table[index].fdata = fdata;
    // A row without data gets size 0 whatever the caller passed. The locked value is left as it
    // was.
    ramrom_table[index].size = fdata ? size : 0;
}

void portRamromTableReset(void) {
    for (s32 i = 0; i < RAMROM_DEMO_COUNT; i++) {
        ramrom_table[i].fdata = sEmptyDemo;
        ramrom_table[i].size = RAMROM_EMPTY_DEMO_BYTES;
        ramrom_table[i].locked = 0;
    }
    ramrom_table[RAMROM_DEMO_COUNT] = {nullptr, 0, 0};
}

// Counts the filled rows from the start up to the first null one. Both ways of choosing a demo
// pick below this count, so they do not reach a row behind a gap.
static s32 rowsWithData(void) {
    s32 n = 0;
    while (n < RAMROM_DEMO_COUNT && ramrom_table[n].fdata) n++;
    return n;
}

// --- Starting a demo ---------------------------------------------------------------------

// The header's settings are installed as they stand: each must lie in the
// range its menu offers (a damaged value would index past tables or overflow
// the end-of-demo time). Null when all do, else the words for the log line.
static const char *demoHeaderProblem(const ramromfilestructure *h) {
    // Static because the text is returned to the caller; the next refused header overwrites it.
    static char why[96];
    if (h->stagenum < 0 || h->stagenum > RAMROM_STAGE_MAX) {
        snprintf(why, sizeof why, "stage %d (0 to %d)", h->stagenum, RAMROM_STAGE_MAX);
    } else if (h->numplayers > MAX_PLAYER_COUNT) {
        // The player count is unsigned, so a negative number in the file shows up as a huge one
        // and fails this test without a separate check.
        snprintf(why, sizeof why, "%u players (at most %d)", h->numplayers, MAX_PLAYER_COUNT);
    } else if (h->mp_weapon_set > RAMROM_WEAPON_SET_MAX) {
        snprintf(why, sizeof why, "weapon set %u (0 to %d)", h->mp_weapon_set, RAMROM_WEAPON_SET_MAX);
    } else if (h->totaltime_ms < 0 || h->totaltime_ms > RAMROM_MAX_TICKS) {
        snprintf(why, sizeof why, "time %d ticks (0 to %d)", h->totaltime_ms, RAMROM_MAX_TICKS);
    } else {
        for (s32 i = 0; i < 4; i++) {
            // -1 is a player without a choice, which plays its own index.
            if (h->mp_char[i] >= (u32)portMpCharCount() && h->mp_char[i] != 0xFFFFFFFFu) {
                snprintf(why, sizeof why, "player %d's character %u (below %d)", i + 1, h->mp_char[i],
                         portMpCharCount());
                return why;
            }
            if (h->mp_handi[i] > RAMROM_HANDICAP_MAX) {
                snprintf(why, sizeof why, "player %d's handicap %u (0 to %d)", i + 1, h->mp_handi[i],
                         RAMROM_HANDICAP_MAX);
                return why;
            }
        }
        return nullptr;
    }
    return why;
}

// Every check runs on a local header, and the shared state is replaced only once all have passed,
// so a refused demo leaves the previous one untouched. Success only requests the playback: the
// stage load later installs the settings and attaches the pad handler.
s32 replay_recorded_ramrom_at_address(const u8 *demofile, u32 size) {
    if (!demofile || size < RAMROM_HEADER_BYTES) {
        printf("qv: demo refused: %u bytes hold no header\n", size);
        return 0;
    }
    ramromfilestructure h;
    headerFromFile(&h, demofile);
    // The pad count sets the length of every block and a sample has room for four pads, so it has
    // to be bounded before any block is read.
    if (h.size_cmds > RAMROM_MAX_PADS) {
        printf("qv: demo refused: %u pads per sample (at most %d)\n", h.size_cmds, RAMROM_MAX_PADS);
        return 0;
    }
    if (const char *why = demoHeaderProblem(&h)) {
        printf("qv: demo refused: %s\n", why);
        return 0;
    }
    sHeader = h;
    // The file size bounds the reads when it lies within the data; a header
    // without one (the compiled-in empty demo) is bounded by the data alone.
    u32 limit = size;
    // The signed comparison comes first, so a negative file size is dropped before the cast to
    // unsigned. With 5000 bytes of data, a header size of 4096 gives a limit of 4096, while 0 or
    // 6000 leaves it at 5000.
    if (h.filesize > RAMROM_HEADER_BYTES && (u32)h.filesize < size) limit = (u32)h.filesize;
    sDemoData = demofile;
    sDemoEnd = demofile + limit;
    address_demo_loaded = demofile + RAMROM_HEADER_BYTES;
    ramrom_blkbuf_2 = {};
    ramrom_blkbuf_3 = nullptr;
    sBlockLive = false;
    port_demo_ticks = 0;
    port_demo_exit_logged = 0;
    port_demo_desync_noted = 0;
    printf("qv: demo start: stage=%d diff=%d pads=%d totaltime=%d vsyncs (~%ds)\n", h.stagenum, h.difficulty,
           (s32)h.size_cmds, h.totaltime_ms, h.totaltime_ms / RAMROM_TICKS_PER_SECOND);
    fflush(stdout);
    // Stays set until test_if_recording_demos_this_stage_load consumes it, which may be after the
    // current stage has ended.
    g_ramromPlayBackFlag = 1;
    set_solo_and_ptr_briefing(h.stagenum);
    set_selected_difficulty(h.difficulty);
    frontChangeMenu(MENU_RUN_STAGE, 1);
    return 1;
}

void portPlayRamromDemo(s32 index) {
    s32 rows = rowsWithData();
    if (rows == 0) return;
    // A bad index falls back to the first demo. The test for an empty table above guarantees that
    // row 0 has data.
    if (index < 0 || index >= rows) index = 0;
    replay_recorded_ramrom_at_address(ramrom_table[index].fdata, ramrom_table[index].size);
}

void select_ramrom_to_play(void) {
    // Counting stops at the first row that is still locked, even if a later one asks for less.
    // With a highest stage of 5 and locked values 0, 3, 7, 2, the choice is between the first two
    // rows.
    s32 highest = fileGetHighestStageUnlockedAnyFolder();
    s32 count = 0;
    while (count < rowsWithData() && highest >= ramrom_table[count].locked) count++;
    // Also keeps the modulo below from dividing by zero.
    if (count == 0) return;
    s32 pick = (s32)(randomGetNext() % (u32)count);
    replay_recorded_ramrom_at_address(ramrom_table[pick].fdata, ramrom_table[pick].size);
}

// --- Settings capture and install --------------------------------------------------------

static void copy_current_ingame_registers_before_ramrom_playback(ramromfilestructure *state) {
    // This capture has two uses: it saves the running game's settings before a playback, and it
    // fills the header of a new recording. The seeds are part of it because the random draws must
    // repeat for a demo to stay in step.
    state->randomseed = g_randomSeed;
    state->randomizer = g_chrObjRandomSeed;
    state->mode = gamemode;
    state->numplayers = (u32)selected_num_players;
    state->scenario = (u32)scenario;
    state->mpstage_sel = (u32)MP_stage_selected;
    state->gamelength = (u32)game_length;
    state->mp_weapon_set = (u32)getMPWeaponSet();
    for (s32 i = 0; i < 4; i++) {
        state->mp_char[i] = (u32)player_char[i];
        state->mp_handi[i] = (u32)player_handicap[i];
        state->mp_contstyle[i] = (u32)controlstyle_player[i];
        state->mp_flags[i] = (u32)get_players_team_or_scenario_item_flag(i);
    }
    state->aim_option = (u32)aim_sight_adjustment;
    // With teams on in a scenario that has none of its own, the flags hold each player's team
    // instead. Only players taking part are counted, so an unused slot cannot change the split.
    if (portMpTeamsOn() && !portMpTeamScenario()) {
        s32 onTeam = 0;
        for (s32 i = 0; i < 4; i++) {
            state->mp_flags[i] = (u32)portMpTeamOf(i);
            if (i < selected_num_players && portMpTeamOf(i)) onTeam++;
        }
        // An explicit scenario is kept. For scenario 0, three players give 7, four players split
        // two and two give 5, and four players split three and one give 6.
        if (state->scenario == 0) {
            if (selected_num_players == 3) state->scenario = RAMROM_TEAM_SCENARIO_THREE;
            else if (onTeam == 2) state->scenario = RAMROM_TEAM_SCENARIO_PAIR;
            else state->scenario = RAMROM_TEAM_SCENARIO_DEFAULT;
        }
    }
}

// Used in both directions: a demo's header goes in at stage load and the captured settings come
// back at stage end. A setting added here must be added to the capture too, or the demo's value
// would remain after playback.
static void installSettings(const ramromfilestructure *state) {
    g_randomSeed = state->randomseed;
    g_chrObjRandomSeed = state->randomizer;
    gamemode = state->mode;
    selected_num_players = (s32)state->numplayers;
    scenario = (s32)state->scenario;
    MP_stage_selected = (s32)state->mpstage_sel;
    game_length = (s32)state->gamelength;
    setMPWeaponSet((s32)state->mp_weapon_set);
    for (s32 i = 0; i < 4; i++) {
        player_char[i] = (s32)state->mp_char[i];
        player_handicap[i] = (s32)state->mp_handi[i];
        controlstyle_player[i] = (s32)state->mp_contstyle[i];
        set_players_team_or_scenario_item_flag(i, (s32)state->mp_flags[i]);
    }
    aim_sight_adjustment = (s32)state->aim_option;
}

// --- Playback ----------------------------------------------------------------------------

// The pad layer's per-tick consume: the current block into the playback ring.
static s32 ramrom_replay_handler(contsample *samples, s32 curlast) {
    // Without a usable block the ring position is returned unchanged, so no new samples appear.
    // This is the state after the terminator or a bad block, while the fade runs.
    if (!sBlockLive) return curlast;
    u32 pads = sHeader.size_cmds;
    u32 sum = 0;
    for (u32 s = 0; s < ramrom_blkbuf_2.count; s++) {
        // curlast is the newest sample already in the ring, so writing starts one past it and
        // wraps. In a ring of 20, three samples after position 18 land at 19, 0 and 1.
        curlast = (curlast + 1) % JOY_RING_SAMPLES;
        for (u32 pad = 0; pad < MAXCONTROLLERS; pad++) {
            OSContPad *out = &samples[curlast].pads[pad];
            // Pads that the demo did not record are written as idle; otherwise old values in the
            // ring slot would act as input.
            if (pad < pads) {
                // Samples are stored one after another with their pads side by side. With two
                // pads, sample 3 of pad 1 starts at byte (3 * 2 + 1) * 4 = 28.
                const u8 *in = ramrom_blkbuf_3 + (s * pads + pad) * RAMROM_SAMPLE_BYTES;
                out->stick_x = (s8)in[0];
                out->stick_y = (s8)in[1];
                // The button bytes are stored low byte first, unlike the big-endian header. The
                // recorder writes them in the same order.
                out->button = (u16)(in[3] << 8 | in[2]);
                sum += (u32)in[0] + in[1] + in[2] + in[3];
            } else {
                out->stick_x = 0;
                out->stick_y = 0;
                out->button = 0;
            }
            out->errnum = 0;
        }
    }
    // The recorder stored the low byte of the main seed for this tick. A different live byte means
    // that the game has drawn random numbers differently from the recording.
    u8 live = (u8)g_randomSeed;
    if (switchSet(&sDiag, "QV_DEMODIAG")) {
        printf("qv: demo tick %d draws=%d live=%02x rec=%02x p0=%d,%d p1=%d,%d b=%04x,%04x\n", port_demo_ticks,
               g_portRandDrawCount - port_demo_lastdraws, live, ramrom_blkbuf_2.randseed, joyGetStickX(0),
               joyGetStickY(0), joyGetStickX(1), joyGetStickY(1), joyGetButtons(0, 0xFFFF), joyGetButtons(1, 0xFFFF));
    }
    port_demo_lastdraws = g_portRandDrawCount;
    // A desync ends the demo only in strict mode. Otherwise it is noted once, because after the
    // first difference nearly every later tick would differ too.
    if (ramrom_blkbuf_2.randseed != live) {
        if (switchSet(&sStrict, "QV_DEMOSTRICT")) {
            demoExit("RANDSEED desync (recorded/live)", ramrom_blkbuf_2.randseed, live);
        } else if (!port_demo_desync_noted) {
            port_demo_desync_noted = 1;
            printf("qv: demo note: RANDSEED desync at tick %d (%x/%x) - tolerant mode, playback continues\n",
                   port_demo_ticks, ramrom_blkbuf_2.randseed, live);
        }
    }
    // The sum is cut to a byte: 2 fields, 3 samples, seed 240 and sample bytes adding up to 100
    // make 345, stored as 89. Unlike a desync, a mismatch ends the demo in either mode.
    u8 computed = (u8)(ramrom_blkbuf_2.speedframes + ramrom_blkbuf_2.count + ramrom_blkbuf_2.randseed + sum);
    if (ramrom_blkbuf_2.check != computed) demoExit("CHECKSUM mismatch (stored/computed)", ramrom_blkbuf_2.check, computed);

    // Index 1 reads the demo's pads and index 0 the real ones. The switch lasts just long enough
    // to notice a player pressing something, and index 1 must be back before returning or the game
    // would read the real controller.
    joySetContDataIndex(0);
    u16 pressed = joyGetButtonsPressedThisFrame(0, 0xFFFF);
    if (pressed) {
        demoExit("real input press (button mask)", pressed, 0);
        prev_keypresses = 1;
    } else if (portJoyPortSkipPressed(0)) {
        demoExit("real input press (Port bind)", 0, 0);
        prev_keypresses = 1;
    }
    joySetContDataIndex(1);
    return curlast;
}

// The block at the cursor, bounded by the readable data. Returns false when
// the demo ends here (the exit is logged).
static bool readBlock(void) {
    // Cleared before any return, so each failure below leaves nothing for the pad handler to feed.
    sBlockLive = false;
    ramrom_blkbuf_3 = nullptr;
    u32 left = (u32)(sDemoEnd - address_demo_loaded);
    if (left < RAMROM_BLOCK_HEADER_BYTES) {
        // Zeroed so that the caller does not reuse the previous block's field count; it then
        // advances by one field.
        ramrom_blkbuf_2 = {};
        demoExit("truncated block (needed/left)", RAMROM_BLOCK_HEADER_BYTES, left);
        return false;
    }
    const u8 *p = address_demo_loaded;
    ramrom_blkbuf_2 = {p[0], p[1], p[2], p[3]};
    if (ramrom_blkbuf_2.count > 0) {
        if (ramrom_blkbuf_2.count > RAMROM_MAX_BLOCK_SAMPLES) {
            demoExit("oversized block (samples/limit)", ramrom_blkbuf_2.count, RAMROM_MAX_BLOCK_SAMPLES);
            return false;
        }
        // At most 4 + 19 * 4 * 4 = 308 bytes, because the sample count and the pad count are both
        // bounded by now.
        u32 bytes = RAMROM_BLOCK_HEADER_BYTES + ramrom_blkbuf_2.count * sHeader.size_cmds * RAMROM_SAMPLE_BYTES;
        if (bytes > left) {
            demoExit("truncated block (needed/left)", bytes, left);
            return false;
        }
        ramrom_blkbuf_3 = p + RAMROM_BLOCK_HEADER_BYTES;
        address_demo_loaded = p + bytes;
    } else if (ramrom_blkbuf_2.speedframes != 0) {
        // A tick that lasted some fields but brought no new pad sample. It is still live, so the
        // handler checks its seed and checksum.
        address_demo_loaded = p + RAMROM_BLOCK_HEADER_BYTES;
    } else {
        // The cursor stays on the terminator, so further ticks during the fade find it again
        // instead of running into whatever follows.
        demoExit("clean end (terminator block)", 0, 0);
        return false;
    }
    sBlockLive = true;
    return true;
}

static void demoTickDiagnostics(void) {
    if (switchSet(&sHwCal, "QV_HWCAL")) portHwCalLine(port_demo_ticks, chrGetNumActive(), explosionGetParticleCount());
    if (switchSet(&sPosTrace, "QV_DEMOPOS") && g_CurrentPlayer) {
        const coord3d &pos = g_CurrentPlayer->current_model_pos;
        printf("qv: demo pos: %d %.3f %.3f %.3f\n", port_demo_ticks, pos.x, pos.y, pos.z);
    }
    // Read once and kept. A value that is not a number becomes tick 0 through atoi.
    if (sRngTraceTick == -2) {
        const char *v = portEnvGet("QV_RNGTRACE");
        sRngTraceTick = v ? atoi(v) : -1;
    }
    // Assigned on every tick, so the trace also switches itself off. A value of 100 arms it while
    // the counter is 99 and 100.
    if (sRngTraceTick >= 0)
        g_portRandTraceArmed = port_demo_ticks == sRngTraceTick - 1 || port_demo_ticks == sRngTraceTick;
}

// Counts the tick first, so the first tick of a demo is 1 in the log lines. The block is read
// before the frame counters move because the block says how many fields this tick lasted.
void iterate_ramrom_entries_handle_camera_out(void) {
    port_demo_ticks++;
    demoTickDiagnostics();
    if (!sDemoData) {
        updateFrameCounters(1);
        return;
    }
    // The result is not needed: a failed read has already started the fade and cleared sBlockLive,
    // and the frame counters must go on during the fade.
    readBlock();
    updateFrameCounters(ramrom_blkbuf_2.speedframes ? ramrom_blkbuf_2.speedframes : 1);
    s32 t = sHeader.totaltime_ms - RAMROM_TIME_MARGIN;
    s32 now = stageTicks();
    // True only on the tick that crosses the limit. With a recorded length of 3600 the limit is
    // 3540: at 3541 after a step of 2 the previous time was 3539, so the demo ends; at 3543 the
    // previous time is already past it.
    if (now >= t && now - g_ClockTimer < t) demoExit("totaltime end (timer/limit)", (u32)now, (u32)t);
}

// Looks at the next block's first byte without moving the cursor, so it can be called before the
// tick that consumes the block. A stored 0 gives 1, matching what the tick itself uses.
s32 portRamromPendingSpeedframes(void) {
    if (!is_ramrom_flag || !sDemoData) return 1;
    if (sDemoEnd - address_demo_loaded < RAMROM_BLOCK_HEADER_BYTES) return 1;
    u8 fields = address_demo_loaded[0];
    return fields ? fields : 1;
}

// --- Recording ---------------------------------------------------------------------------

static void recordWrite(const void *data, u32 bytes, u32 advance) {
    // Once a write has not fitted, later ones are dropped as well. A smaller block squeezed in
    // after a lost one would leave a hole in the input sequence.
    if (sRecordFull) return;
    u32 rounded = (bytes + 15u) & ~15u;
    // The room test uses the length rounded up to 16, but the cursor moves by advance, which the
    // callers set to the true length. A 36-byte block clears 48 bytes, and the next block starts
    // right after the 36.
    if (sRecordAt + rounded > RAMROM_RECORD_BYTES) {
        sRecordFull = true;
        printf("qv: demo recording full at %u bytes - later ticks are not recorded\n", sRecordAt);
        return;
    }
    memset(sRecordBuf + sRecordAt, 0, rounded);
    memcpy(sRecordBuf + sRecordAt, data, bytes);
    sRecordAt += advance;
}

static void record_player_input_as_packet(contsample *samples, s32 start, s32 end) {
    // Sized for a full ring of samples with four pads, the most that one call can gather.
    u8 block[RAMROM_BLOCK_HEADER_BYTES + JOY_RING_SAMPLES * RAMROM_MAX_PADS * RAMROM_SAMPLE_BYTES];
    u32 pads = sHeader.size_cmds, n = 0, sum = 0;
    u8 *out = block + RAMROM_BLOCK_HEADER_BYTES;
    // start is the sample already recorded and end the newest, so the range leaves out start and
    // includes end. In a ring of 20, start 18 and end 1 record slots 19, 0 and 1.
    for (s32 s = start; s != end; s = (s + 1) % JOY_RING_SAMPLES) {
        const contsample &sample = samples[(s + 1) % JOY_RING_SAMPLES];
        for (u32 pad = 0; pad < pads; pad++) {
            const OSContPad &in = sample.pads[pad];
            // Casting a signed stick value to a byte keeps its bit pattern, and playback casts it
            // back: -1 is stored as 255 and read as -1.
            u8 bytes[4] = {(u8)in.stick_x, (u8)in.stick_y, (u8)in.button, (u8)(in.button >> 8)};
            memcpy(out, bytes, sizeof bytes);
            out += sizeof bytes;
            sum += (u32)bytes[0] + bytes[1] + bytes[2] + bytes[3];
        }
        n++;
    }
    // A tick of no fields and no samples would read as the terminator.
    u8 fields = (u8)(speedgraphframes > 0 ? speedgraphframes : 1), seed = (u8)g_randomSeed;
    block[0] = fields;
    block[1] = (u8)n;
    block[2] = seed;
    // The same byte sum that ramrom_replay_handler computes; the two must change together.
    block[3] = (u8)(fields + n + seed + sum);
    u32 bytes = (u32)(out - block);
    recordWrite(block, bytes, bytes);
}

// Only a request: recording begins at the next stage load, because a demo has to start with its
// stage.
void setRamRomRecordSlot(s32 slot) {
    g_ramromRecordFlag = 1;
    record_slot_num = slot;
}

static void startRecording(s32 stage, s32 difficulty) {
    // Allocated once and reused, so starting a new recording overwrites the one before it.
    if (!sRecordBuf) sRecordBuf = (u8 *)calloc(1, RAMROM_RECORD_BYTES);
    if (!sRecordBuf) {
        printf("qv: demo recording: no memory\n");
        return;
    }
    sRecordAt = 0;
    sRecordFull = false;
    // Playback and recording share this header. Clearing it removes values left by an earlier
    // demo, and the save record stays zero when the folder has no save.
    memset(&sHeader, 0, sizeof sHeader);
    sHeader.stagenum = stage;
    sHeader.difficulty = difficulty;
    sHeader.size_cmds = (u32)joyGetControllerCount();
    if (sHeader.size_cmds > RAMROM_MAX_PADS) sHeader.size_cmds = RAMROM_MAX_PADS;
    sHeader.slotnum = (u32)record_slot_num;
    if (const save_data *save = fileGetSaveForFoldernum(selected_folder_num)) sHeader.savefile = *save;
    copy_current_ingame_registers_before_ramrom_playback(&sHeader);
    u8 head[RAMROM_HEADER_BYTES];
    headerToFile(head, &sHeader);
    // Written now to reserve the first 232 bytes. Its time and file size are still zero and are
    // filled in when the recording ends.
    recordWrite(head, sizeof head, sizeof head);
    recording_ramrom_flag = 1;
    g_ramromRecordFlag = 0;
    joySetRecordFunc(record_player_input_as_packet);
}

static void finalize_ramrom_on_hw(void) {
    u8 terminator[RAMROM_BLOCK_HEADER_BYTES] = {};
    sRecordFull = false; // the terminator always fits: every block is rounded to 16
    recordWrite(terminator, sizeof terminator, sizeof terminator);
    // A recording stopped within its stage's first tick has no time to play,
    // not a negative one (a header the playback would refuse).
    s32 total = stageTicks() - g_ClockTimer;
    sHeader.totaltime_ms = total > 0 ? total : 0;
    // Taken after the terminator is written so that it is counted. The header then has to be
    // written again over its first version.
    sHeader.filesize = (s32)sRecordAt;
    headerToFile(sRecordBuf, &sHeader);
    joySetRecordFunc(nullptr);
    recording_ramrom_flag = 0;
}

void stop_recording_ramrom(void) {
    if (recording_ramrom_flag) finalize_ramrom_on_hw();
}

// The buffer stays owned here and must not be freed by the caller. Its contents change when
// another recording starts, and the header is complete only after the recording has stopped.
const u8 *portRamromRecording(u32 *size) {
    if (size) *size = sRecordBuf ? sRecordAt : 0;
    return sRecordBuf;
}

// --- Stage load and end ------------------------------------------------------------------

void test_if_recording_demos_this_stage_load(s32 stage, s32 difficulty) {
    // A recording request wins over a playback request, which stays pending for a later load.
    if (g_ramromRecordFlag) {
        startRecording(stage, difficulty);
        return;
    }
    if (!g_ramromPlayBackFlag) return;
    if (!sDemoData) {
        // A request whose data is gone is still consumed here, so it cannot
        // outlive this load.
        g_ramromPlayBackFlag = 0;
        return;
    }
    set_selected_difficulty(sHeader.difficulty);
    set_solo_and_ptr_briefing(sHeader.stagenum);
    set_selected_foldernum_and_copy_demo_eeprom(&sHeader.savefile);
    // Must come before installSettings; captured afterwards, the demo's own values would be put
    // back at stage end.
    copy_current_ingame_registers_before_ramrom_playback(&g_ramromfilestructure);
    installSettings(&sHeader);
    is_ramrom_flag = 1;
    ramrom_demo_related_3 = 1;
    port_demo_lastdraws = g_portRandDrawCount;
    // From here the pad layer calls the handler for its samples, and index 1 makes the game read
    // them in place of the real pads.
    joySetPlaybackFunc(ramrom_replay_handler, (s32)sHeader.size_cmds);
    joySetContDataIndex(1);
    g_ramromPlayBackFlag = 0;
}

// A recording is finished first, and only otherwise is a playback undone. Calling it with neither
// active does nothing, so it suits every stage end.
void stop_demo_playback(void) {
    if (recording_ramrom_flag) {
        finalize_ramrom_on_hw();
    } else if (ramrom_demo_related_3) {
        installSettings(&g_ramromfilestructure);
        joySetPlaybackFunc(nullptr, -1);
        joySetContDataIndex(0);
        ramrom_demo_related_3 = 0;
        is_ramrom_flag = 0;
    }
    // The request flags stay: a demo is asked for on the title stage, whose
    // end comes before the stage load that consumes the request.
}

// Forgets the loaded demo without restoring captured settings or detaching the pad handler, so a
// playing demo has to be ended with stop_demo_playback first. Resetting the cached switches makes
// the next demo read the environment again.
void clear_ramrom_block_buffer_heading_ptrs(void) {
    sDemoData = nullptr;
    sDemoEnd = nullptr;
    address_demo_loaded = nullptr;
    ramrom_blkbuf_3 = nullptr;
    sBlockLive = false;
    is_ramrom_flag = ramrom_demo_related_3 = 0;
    sStrict = sDiag = sPosTrace = sHwCal = -1;
    sRngTraceTick = -2;
}

// --- Queries -----------------------------------------------------------------------------

s32 get_is_ramrom_flag(void) { return is_ramrom_flag; }
s32 get_recording_ramrom_flag(void) { return recording_ramrom_flag; }
s32 interface_menu0B_runstage(void) { return g_ramromPlayBackFlag; }
// A demo stored with slot 0 gives the same answer as no demo at all, so this cannot be used to
// tell whether one is running.
s32 check_ramrom_flags(void) {
    return (recording_ramrom_flag || is_ramrom_flag) ? (s32)sHeader.slotnum : 0;
}

// Sets only the two state flags. Since ramrom_demo_related_3 is untouched, a simulated playback
// does not by itself make stop_demo_playback restore settings.
void portRamromTestSetState(s32 playing, s32 recording) {
    is_ramrom_flag = playing;
    recording_ramrom_flag = recording;
}
