// The player's stage start from the setup file's intro section.
#include "game/player/jarnintro.h"

#include "deb.h"
#include "game/input/ramrom.h"
#include "game/level/lvl.h"
#include "game/level/stan.h"
#include "game/menu/lang.h"
#include "game/player/ammo.h"
#include "game/player/inventory.h"
#include "game/player/jarncamera.h"
#include "game/player/jarndamage.h"
#include "game/player/jarnmove.h"
#include "game/player/jarnpause.h"
#include "game/player/player_input.h"
#include "game/player/tank.h"
#include "game/prop/propmodels.h"
#include "game/prop/setup.h"
#include "memp.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_settings.h"
#include "random.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Sets the current player up for a stage: it clears the stage-start state, walks the setup file's
// intro records, then settles a start position and writes it to the player, its collision data and
// its prop. The walk fills shared globals (start pads, starting weapons, camera list, swirl count)
// that later steps read, so the reset has to come before it and the placement after it. Camera and
// swirl records are converted inside the loaded file by player 0's call alone, so that call has to
// precede the other players' calls.
#define INTRO_PI 3.1415927f
#define INTRO_TWO_PI 6.2831855f
#define INTRO_RAD2DEG 57.29578f
#define INTRO_DEG2RAD 0.017453292f
#define INTRO_CREDITS_STAGE 54
#define INTRO_CREDITS_BUFFER 290464
#define INTRO_CREDITS_ALIGN 64
#define INTRO_WATCH_TRANSITION 0.9090909f
#define INTRO_FEETSPEED -0.0001f
#define INTRO_FREE_RADIUS 30.0f
#define INTRO_FEET_SUM 0.17000002f
#define INTRO_VIEWLAG_SUM 0.100000024f
#define INTRO_ANIM_ROWS 9
#define INTRO_ULVO_CUFF 4
#define INTRO_TICKS_MINUTE 3600
#define INTRO_TICKS_HOUR 216000
// QV_SPAWNXYZ: x, y, z, then optionally heading and pitch.
#define INTRO_SPAWN_VALUES 5
// A point asked for at the floor's height may lie a rounding step under it,
// so floors are looked for from a little above.
#define INTRO_FLOOR_REACH 10.0f

// Entries below startpadcount are the accepted pads. The entry at startpadcount may hold a pad
// that was just refused, so read the table only through the count.
PadRecord *g_Startpad[INTRO_MAX_STARTPADS];
s32 startpadcount;
s32 g_isJarnKIA;
s32 g_SetupIntroCameraCount;
IntroCameraRecord *g_CurrentSetupIntroCamera;
s32 g_IntroSwirlPoints;
s32 watch_time_0;
f32 watch_transition_time = INTRO_WATCH_TRANSITION;
coord3d default_start_position;
s32 g_jarnviewJarnDeathAnimationsCount;
u8 *g_IntroCreditsFrameBuffer;

// The records are used in place in the loaded file, so the struct, its pointers included, must be
// exactly as long as the step the walk takes; a longer one would write into the next record.
static_assert(sizeof(IntroCameraRecord) == 10 * 4, "an overview camera record is ten words");
static_assert(sizeof(IntroSwirlRecord) == 8 * 4, "a swirl record is eight words");

// Record lengths in words by kind; other kinds are one word.
static const u8 kIntroWords[INTROTYPE_END + 1] = {3, 4, 4, 8, 2, 2, 10, 3, 2, 1};

// Models a weapon throws or fires.
static const struct {
    s16 item, model;
} kProjectileModels[] = {
    {3, 186}, {24, 203}, {25, 202}, {32, 202}, {26, 196}, {27, 201},
    {28, 200}, {29, 199}, {33, 226}, {34, 273}, {47, 245}, {48, 246},
};

s32 weaponLoadProjectileModels(s32 item) {
    for (const auto &row : kProjectileModels) {
        if (row.item != item) continue;
        modelLoad(row.model);
        return row.model;
    }
    return 0;
}

static s32 introKind(const s32 *rec) { return ((const u8 *)rec)[3]; }

// An unknown kind counts as one word, not zero, so the walk moves on and can't loop on one record.
static s32 introWords(s32 kind) { return kind >= 0 && kind <= INTROTYPE_END ? kIntroWords[kind] : 1; }

// Turns 16.16 fixed point into a float: 98304 gives 1.5.
static f32 introFixed(s32 v) { return (f32)v / 65536.0f; }

// 1. The stage-start resets of the player side.
static void introReset(player *p) {
    g_isJarnKIA = 0;
    g_jarnviewForceDisarm = 0;
    cameraBufferToggle = 0;
    cameraFrameCounter1 = cameraFrameCounter2 = 0;
    g_IntroCreditsFrameBuffer = nullptr;
    if (lvlGetCurrentStageToLoad() == INTRO_CREDITS_STAGE) {
        u8 *buf = (u8 *)mempAllocBytesInBank(INTRO_CREDITS_BUFFER + INTRO_CREDITS_ALIGN, MEMPOOL_STAGE);
        // If the allocation fails the pointer stays null and the counter 0. Otherwise the spare 64
        // bytes leave room to round up: a block at 0x1010 gives a buffer at 0x1040.
        if (buf) {
            g_IntroCreditsFrameBuffer =
                (u8 *)(((uintptr_t)buf + INTRO_CREDITS_ALIGN - 1) & ~(uintptr_t)(INTRO_CREDITS_ALIGN - 1));
            cameraFrameCounter1 = 1;
        }
    }
    g_CreditsScroll = 0;
    credits_state = 0;
    credits_pointer = nullptr;
    g_ForceJarnMoveOffset = {{0.0f, 0.0f, 0.0f}};
    g_SurroundJarnWithExplosionsFlag = 0;
    startpadcount = 0;
    tankStageReset();
    jarncameraResetStageFields();
    g_PlayerInvincible = 0;
    g_IntroSwirlPoints = 0;
    g_CurrentSetupIntroCamera = nullptr;
    // Cleared for every player, though only player 0's walk links cameras. A later player
    // therefore ends with an empty list, and the overview camera already chosen stays.
    g_SetupIntroCameraCount = 0;
    mission_timer = 0;
    watch_time_0 = 0;
    watch_transition_time = INTRO_WATCH_TRANSITION;
    starting_weapon[0] = starting_weapon[1] = 0;
    (void)p;
}

// A SPAWN record: the pad joins the start pads when its tile holds it.
static void introSpawn(s32 padnum) {
    if (setupPadCount() <= 0) return;
    PadRecord *pad = setupGetPad(padnum);
    if (!pad) {
        portConLogf("qv: startpad %d: pad %d is not a pad of the setup (%d pads) - refused\n", startpadcount, padnum,
                    setupPadCount());
        return;
    }
    if (startpadcount >= INTRO_MAX_STARTPADS) {
        portConLogf("qv: startpad: more than %d start pads - pad %d refused\n", INTRO_MAX_STARTPADS, padnum);
        return;
    }
    // Stored before the tile test. A refused pad leaves the count alone, so the next SPAWN record
    // writes over it.
    g_Startpad[startpadcount] = pad;
    StandTile *tile = pad->stan;
    bool ok = tile && tile->id != 0 && isPointInsideTriStandTileUnscaled_Maybe(tile, pad->pos.x, pad->pos.z);
    portConLogf("qv: startpad %d = pad %d (%s) stanroom=%d pos=(%.0f %.0f %.0f)%s\n", startpadcount, padnum,
                pad->plink ? pad->plink : "", tile ? getTileRoom(tile) : -1, pad->pos.x, pad->pos.y, pad->pos.z,
                ok ? "" : " - EXCLUDED (no sound tile under pad)");
    if (ok) startpadcount++;
}

// A negative left item means a single weapon, otherwise the two go in as a pair. Only the first
// ITEM record of the slot sets the starting weapons: a first record of 4 and -1 makes them 4 and
// 0, and later records leave them alone.
static void introItem(s32 right, s32 left, bool *first) {
    weaponLoadProjectileModels(right);
    if (left < 0) {
        jarninvAddInvItem(right);
    } else {
        weaponLoadProjectileModels(left);
        jarninvAddDoublesInvItem(right, left);
    }
    if (*first) {
        *first = false;
        starting_weapon[0] = right;
        if (left != -1) starting_weapon[1] = left;
    }
}

// Turns one record from file values to its usable form and puts it at the head of the list. w and
// cam are the same memory, so this may run just once per record: a second run would take converted
// values for file values.
static void introCamera(IntroCameraRecord *cam) {
    s32 *w = (s32 *)cam;
    g_SetupIntroCameraCount++;
    cam->prev = g_CurrentSetupIntroCamera;
    g_CurrentSetupIntroCamera = cam;
    cam->coords = {{(f32)w[1] / 100.0f, (f32)w[2] / 100.0f, (f32)w[3] / 100.0f}};
    cam->unk10 = introFixed(w[4]);
    cam->unk14 = introFixed(w[5]);
    // Both text numbers are taken out before the text pointers are stored in the same record. The
    // first uses only the low 16 bits of its word; a second of 0 means no second text.
    s32 text1 = w[7] & 0xFFFF, text2 = w[8];
    cam->lang1c = langGet(text1);
    cam->lang20 = text2 ? langGet(text2) : nullptr;
}

// Without convert the record is left alone. Converting twice would spoil it: 65536 becomes 1.0f,
// and the bits of that float read as fixed point would give 16256.
static void introSwirl(IntroSwirlRecord *r, bool convert) {
    s32 *w = (s32 *)r;
    if (convert) {
        r->offsetfromJarn = {{introFixed(w[2]), introFixed(w[3]), introFixed(w[4])}};
        r->scale = introFixed(w[5]);
        r->duration = introFixed(w[6]);
    }
}

// 2. The record walk, bounded by the file's end.
static void introWalk(player *p) {
    s32 *rec = g_CurrentSetup.intro;
    const u8 *end = g_ptrStageSetupFile ? g_ptrStageSetupFile + setupFileSize() : nullptr;
    if (!rec || !end) return;
    const s32 slot = check_ramrom_flags();
    const bool first_player = get_cur_playernum() == 0;
    bool firstItem = true;
    // Counting the swirl's points: from the first SWIRL record to the one
    // that ends the list, or to the last of the run.
    bool counting = false;
    while ((const u8 *)rec + 4 <= end) {
        s32 kind = introKind(rec);
        if (kind == INTROTYPE_END) return;
        s32 words = introWords(kind);
        // Checked before the record's other words are used, so one cut off by the file's end is
        // neither read nor converted.
        if ((const u8 *)(rec + words) > end) {
            portConLogf("qv: intro: record of kind %d runs past the setup file's end - the walk stops\n", kind);
            return;
        }
        if (kind != INTROTYPE_SWIRL) counting = false;
        switch (kind) {
        case INTROTYPE_SPAWN:
            if (rec[2] == slot) introSpawn(rec[1]);
            break;
        case INTROTYPE_ITEM:
            if (rec[3] == slot) introItem(rec[1], rec[2], &firstItem);
            break;
        case INTROTYPE_AMMO:
            if (rec[3] == slot) give_cur_player_ammo(rec[1], rec[2]);
            break;
        case INTROTYPE_SWIRL: {
            IntroSwirlRecord *r = (IntroSwirlRecord *)rec;
            // The file's values are turned into floats once, by the first
            // player's walk: every player walks the same records.
            introSwirl(r, first_player);
            if (!g_IntroSwirl) {
                g_IntroSwirl = r;
                counting = true;
            }
            // The record with the end flag is not counted: three in a row, the third flagged, give
            // 2 points.
            if (counting) {
                if (r->bitflags & SWIRL_FLAG_END)
                    counting = false;
                else
                    g_IntroSwirlPoints++;
            }
            break;
        }
        case INTROTYPE_ANIM:
            if (rec[1] >= 0 && rec[1] < INTRO_ANIM_ROWS)
                g_IntroAnimationIndex = rec[1];
            else
                portConLogf("qv: intro: ANIM row %d is outside 0-%d - ignored\n", rec[1], INTRO_ANIM_ROWS - 1);
            break;
        case INTROTYPE_CUFF:
            p->jarntype = portUlvoMode() ? INTRO_ULVO_CUFF : rec[1];
            break;
        case INTROTYPE_CAMERA:
            if (first_player) introCamera((IntroCameraRecord *)rec);
            break;
        case INTROTYPE_WATCH: {
            // Values of zero or less add nothing, and hours wrap at 12: 14 hours 5 minutes give 2
            // * 216000 + 5 * 3600 = 450000 ticks.
            s32 hours = rec[1], minutes = rec[2];
            watch_time_0 = 0;
            if (minutes > 0) watch_time_0 += (minutes % 60) * INTRO_TICKS_MINUTE;
            if (hours > 0) watch_time_0 += (hours % 12) * INTRO_TICKS_HOUR;
            break;
        }
        case INTROTYPE_CREDITS: {
            // An offset from the start of the setup file. As an unsigned value a negative one
            // becomes huge and fails the range test, and 0 means no table.
            u32 off = (u32)rec[1];
            credits_pointer = off && off < setupFileSize() ? (CreditsEntry *)(g_ptrStageSetupFile + off) : nullptr;
            break;
        }
        default:
            break;
        }
        rec += words;
    }
}

// 3. One of the overview cameras at random.
static void introChooseOverview(void) {
    if (g_SetupIntroCameraCount <= 0) return;
    // Steps back from the newest record: with 3 cameras and a draw of 7, back is 1 and the middle
    // one is taken.
    u32 back = randomGetNext() % (u32)g_SetupIntroCameraCount;
    IntroCameraRecord *cam = g_CurrentSetupIntroCamera;
    for (u32 i = 0; i < back && cam && cam->prev; i++) cam = cam->prev;
    ptr_random06cam_entry = cam;
}

// Reads numbers separated by commas and returns how many it got, at most max. It stops at the
// first text that is no finite number, so 10,20,abc gives 2; entries past the count stay as the
// caller set them.
static s32 introSpawnValues(const char *text, f32 v[], s32 max) {
    s32 n = 0;
    while (n < max) {
        char *stop = nullptr;
        f32 x = strtof(text, &stop);
        if (stop == text || !isfinite(x)) break;
        v[n++] = x;
        if (*stop != ',') break;
        text = stop + 1;
    }
    return n;
}

bool jarnintroSpawnProbe(f32 x, f32 y, f32 z, f32 eyeheight, coord3d *out, StandTile **tileOut, f32 *floorOut) {
    static const f32 kDx[] = {0, 50, -50, 110, -110};
    static const f32 kDz[] = {0, 40, -40, 120, -120, 260, -260, 460, -460, 800, -800};
    // Each point is looked for from five heights above the asked one, so a
    // floor somewhat above it is found too: 275 probes.
    static const f32 kRise[] = {0, 40, 120, 260, 460};
    bool found = false;
    f32 best = 0.0f;
    for (f32 dx : kDx) {
        for (f32 dz : kDz) {
            f32 px = x + dx, pz = z + dz;
            for (f32 rise : kRise) {
                coord3d probe = {{px, y + INTRO_FLOOR_REACH + rise, pz}};
                f32 floor = y;
                StandTile *tile = stanFindTileBelowPos(&probe, nullptr, &floor);
                if (!tile) continue;
                // The tile found below need not hold the point. The walk then goes from that
                // tile's middle to the point, and the floor is measured again on the tile it ends
                // on.
                if (!isPointInsideTriStandTileUnscaled_Maybe(tile, px, pz)) {
                    coord3d mid;
                    getTileMidPoint(tile, &mid);
                    walkTilesBetweenPoints_NoCallback(&tile, mid.x, mid.z, px, pz);
                    if (!tile || !isPointInsideTriStandTileUnscaled_Maybe(tile, px, pz)) continue;
                    floor = stanGetPositionYValue(tile, px, pz);
                }
                // The asked y may be a floor or an eye height: with y 160, floor 0 and eyeheight
                // 160 the eye lies right on it and dy is 0.
                f32 dy = fminf(fabsf(floor - y), fabsf(floor + eyeheight - y));
                // Height counts four times as much as sideways distance: dx 50, dz 40 and dy 5
                // score 12.5 + 10 + 5 = 27.5, and beat an unshifted point that is 30 off in
                // height.
                f32 score = 0.25f * fabsf(dx) + dy + 0.25f * fabsf(dz);
                if (!found || score < best) {
                    found = true;
                    best = score;
                    *out = {{px, floor, pz}};
                    *tileOut = tile;
                    *floorOut = floor;
                }
            }
        }
    }
    return found;
}

static void introAngleText(char *buf, size_t size, s32 have, f32 v) {
    if (have)
        snprintf(buf, size, "%.0f", v);
    else
        snprintf(buf, size, "-");
}

// 6. Where the player starts: position, tile, floor, heading (vv_theta
// degrees) and pitch (degrees).
static void introPosition(player *p, coord3d *pos, StandTile **tile, f32 *floor, f32 *theta, f32 *pitch) {
    *pitch = 0.0f;
    if (startpadcount <= 0) {
        f32 x = default_start_position.x, y = default_start_position.y, z = default_start_position.z;
        *tile = stanFindNearestFreeTilePoint(&x, &y, &z, INTRO_FREE_RADIUS);
        *floor = *tile ? jarnviewYPositionRelated(*tile, x, z) : y;
        *pos = {{x, *floor, z}};
        *theta = 0.0f;
    } else {
        // A lone player takes the first accepted pad. With more players the choice can come back
        // as -1, and then pad 0 serves, which exists because the count is above 0.
        s32 index = getPlayerCount() == 1 ? 0 : jarnviewGetRandomSpawnPadIndex();
        if (index < 0 || index >= startpadcount) index = 0;
        PadRecord *pad = g_Startpad[index];
        *tile = pad->stan;
        *floor = jarnviewYPositionRelated(*tile, pad->pos.x, pad->pos.z);
        *pos = {{pad->pos.x, *floor, pad->pos.z}};
        portConLogf("qv: mp spawn p%d startpad=%d (%s) stanroom=%d pos=(%.0f ? %.0f)\n", get_cur_playernum(), index,
                    pad->plink ? pad->plink : "", *tile ? getTileRoom(*tile) : -1, pos->x, pos->z);
        // The view's heading turns the other way from the pad's facing: a pad looking along +x has
        // an atan2f of 90 degrees and gives 270. One looking along +z gives 360, which the loops
        // at the end bring to 0.
        f32 h = INTRO_TWO_PI - atan2f(pad->look.x, pad->look.z);
        *theta = h * INTRO_RAD2DEG;
    }
    // A test spawn point; headings are given as a pad faces (90 looks along
    // +x), so the view turns the other way round.
    if (const char *text = portEnvGet("QV_SPAWNXYZ")) {
        f32 v[INTRO_SPAWN_VALUES] = {};
        s32 n = introSpawnValues(text, v, INTRO_SPAWN_VALUES);
        if (n >= 3) {
            coord3d at;
            StandTile *t = nullptr;
            f32 f = v[1];
            if (jarnintroSpawnProbe(v[0], v[1], v[2], p->eyeheight, &at, &t, &f)) {
                *pos = at;
            } else {
                portConLogf("qv: spawnxyz: NO tile contains (%.0f,%.0f) - spawn is OFF-MESH, Jarn's stan will not "
                            "track him\n",
                            v[0], v[2]);
                *pos = {{v[0], v[1], v[2]}};
                f = v[1];
                t = nullptr;
            }
            *tile = t;
            *floor = f;
            if (n > 3) *theta = 360.0f - v[3];
            if (n > 4) *pitch = v[4];
            char hdg[32], pit[32];
            introAngleText(hdg, sizeof hdg, n > 3, v[3]);
            introAngleText(pit, sizeof pit, n > 4, v[4]);
            portConLogf("qv: spawnxyz (%.0f %.0f %.0f) floor=%.0f askedY=%.0f dy=%.0f hdg=%s pitch=%s stan=%p\n",
                        pos->x, f, pos->z, f, v[1], f - v[1], hdg, pit, (void *)t);
        }
    }
    // Applied last, so its heading wins over the one from QV_SPAWNXYZ; position, tile and floor
    // are not touched.
    if (const char *text = portEnvGet("QV_SPAWNLOOK")) {
        f32 v[2] = {};
        s32 n = introSpawnValues(text, v, 2);
        if (n >= 1) {
            *theta = 360.0f - v[0];
            if (n > 1) *pitch = v[1];
            char hdg[32], pit[32];
            introAngleText(hdg, sizeof hdg, 1, v[0]);
            introAngleText(pit, sizeof pit, n > 1, v[1]);
            portConLogf("qv: spawnlook hdg=%s pitch=%s (pad spawn kept)\n", hdg, pit);
        }
    }
    while (*theta >= 360.0f) *theta -= 360.0f;
    while (*theta < 0.0f) *theta += 360.0f;
}

// Each player's prop when the pool has none left.
static PropRecord sSpareProps[MAX_PLAYER_COUNT];

// Needs p->eyeheight to be set already, since the probe and the eye position use it. The steps are
// ordered by what they read: the walk fills start pads and starting weapons, the placement gives
// floor, tile and angles, and collision data, prop and view lag are then set from that one
// position.
void jarnviewLoadSetupIntroSection(void) {
    // The stage load's order trace.
    debCallNote("jarnviewLoadSetupIntroSection");
    player *p = g_CurrentPlayer;
    if (!p) return;
    // 1.
    introReset(p);
    // 2.
    introWalk(p);
    // 3.
    introChooseOverview();
    // 4.
    jarninvAddInvItem(ITEM_FIST);
    if (starting_weapon[0] == 0) starting_weapon[0] = ITEM_FIST;
    // Comes after the walk and the fist default so that the match's spawn weapon replaces both.
    // The call also puts the weapon and its ammo in the inventory.
    if (s32 spawnItem = portMpSpawnWithWeapon()) starting_weapon[0] = spawnItem;
    // 5.
    p->feetspeed = INTRO_FEETSPEED;
    // 6.
    coord3d pos;
    StandTile *tile = nullptr;
    f32 floor = 0.0f, theta = 0.0f, pitch = 0.0f;
    introPosition(p, &pos, &tile, &floor, &theta, &pitch);
    p->feety = floor;
    // Up to here pos.y is the floor; from now on it is the eye height that collision, prop and
    // view lag share.
    pos.y = floor + p->eyeheight;
    // 7.
    p->vv_theta = theta;
    p->vv_verta = pitch;
    p->feetsmoothsum = floor / INTRO_FEET_SUM;
    p->stanHeight = floor;
    {
        const float v[6] = {(float)(uintptr_t)tile, pos.x, pos.y, pos.z, theta, (float)get_cur_playernum()};
        qv_dbg_vec("jarnspawn stan/x/y/z/h/plr", v, 6);
    }
    change_player_pos_to_target(&p->collision_info, &pos, tile);
    f32 h = theta * INTRO_DEG2RAD, pr = pitch * INTRO_DEG2RAD;
    // Heading 0 looks along +z and 270 along +x, since -sin(270) is 1.
    p->collision_info.theta_transform = {{-sinf(h), 0.0f, cosf(h)}};
    // The pitch tilts that direction and keeps its length at 1: a pitch of 90 gives (0, 1, 0).
    p->collision_info.applied_view = {{-sinf(h) * cosf(pr), sinf(pr), cosf(h) * cosf(pr)}};
    p->curRoomIndex = tile ? getTileRoom(tile) : -1;
    jarnviewRescalePlayerPosition(1.0f);
    // The collision-tile debug display keeps no state of its own: the debug
    // menu that would set its flags never opens.
    jarnviewResetIntroCameraMessageDialogs();
    jarnviewResetUpperTextDisplay();
    // 8.
    PropRecord *prop = chrpropAllocate();
    if (prop) {
        p->prop = prop;
    } else {
        portConLogf("qv: spawn: no prop left in the pool; the player takes a spare one outside it\n");
        // The mask picks a separate spare per player only while MAX_PLAYER_COUNT is a power of
        // two. The spare is then cleared, as it may hold values from an earlier stage.
        p->prop = &sSpareProps[get_cur_playernum() & (MAX_PLAYER_COUNT - 1)];
        *p->prop = {};
    }
    p->prop->type = PROP_TYPE_VIEWER;
    p->prop->voidp = nullptr;
    p->prop->pos = pos;
    p->prop->stan = tile;
    p->jarnprevpos = pos;
    if (prop) {
        chrpropActivate(prop);
        chrpropEnable(prop);
        // The prop joins the rooms around it at once, so the room queries of
        // the first frames (an explosion, a guard's look) find the player
        // before its first move step registers it again.
        coord3d lo = {{pos.x - INTRO_FREE_RADIUS, pos.y - INTRO_FREE_RADIUS, pos.z - INTRO_FREE_RADIUS}};
        coord3d hi = {{pos.x + INTRO_FREE_RADIUS, pos.y + INTRO_FREE_RADIUS, pos.z + INTRO_FREE_RADIUS}};
        chrpropUpdateRoomList(prop, &lo, &hi, INTRO_FREE_RADIUS);
    }
    p->registeredroom = -1;
    jarnviewUpdatePlayerRoom(p);
    p->viewlagsum = {{pos.x / INTRO_VIEWLAG_SUM, pos.y / INTRO_VIEWLAG_SUM, pos.z / INTRO_VIEWLAG_SUM}};
    p->viewlagx = pos.x;
    p->viewlagy = pos.y;
    p->viewlagz = pos.z;
    // 9.
    jarnviewSetCameraMode(getPlayerCount() == 1 ? CAMERAMODE_INTRO : CAMERAMODE_MP);
    // 10.
    g_jarnviewJarnDeathAnimationsCount = 0;
    while (g_jarnviewJarnDeathAnimations[g_jarnviewJarnDeathAnimationsCount]) g_jarnviewJarnDeathAnimationsCount++;
    camera_mode = 0;
    p->startnewjarndie = 1;
    p->redbloodfinished = p->deathanimfinished = 0;
}

// Empties the whole pad table, not just its count. g_IntroSwirl, the starting weapons and the
// default start keep their values, so a test that depends on them has to set them.
void jarnintroTestReset(void) {
    startpadcount = 0;
    for (PadRecord *&pad : g_Startpad) pad = nullptr;
    g_SetupIntroCameraCount = 0;
    g_CurrentSetupIntroCamera = nullptr;
    g_IntroSwirlPoints = 0;
    watch_time_0 = 0;
    credits_pointer = nullptr;
}
