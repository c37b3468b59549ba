// The game glue of a net match: input sampling and playback into the pad
// layer, the match-start record, seeding, and the state fingerprint.
#include "net/net_frame.h"

#include "game/core/frametiming.h"
#include "game/menu/menu_frontend.h"
#include "game/menu/mpsettext.h"
#include "game/menu/mpsetup.h"
#include "game/player/player.h"
#include "game/prop/prop.h"
#include "port_input.h"
#include "port_joy.h"
#include "port_settings.h"
#include "random.h"

#include <stdio.h>
#include <string.h>

// --- Input ---------------------------------------------------------------------------------

static s8 signOf(s32 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Starts from the neutral frame, so yaw and pitch stay 0 unless the mouse drives the view
// directly.
void netGameSampleLocalInput(s32 localPlayer, NetFrame *out) {
    netFrameNeutral(out);
    OSContPad pad;
    memset(&pad, 0, sizeof pad);
    portJoyLocalTickPad(&pad);
    out->buttons = pad.button;
    out->stickX = pad.stick_x;
    out->stickY = pad.stick_y;
    int dx = 0, dy = 0;
    portInputLocalDigitalMove(&dx, &dy);
    out->moveX = signOf(dx);
    out->moveY = signOf(dy);
    portInputMouseLookDelta(&out->lookX, &out->lookY);
    if (portInputMouseDirectMode()) {
        out->mouseDirect = 1;
        portInputMouseLookDeltaDeg(&out->yaw, &out->pitch);
    }
    out->aimScale = portInputMouseAimScale();
    uint32_t held = 0, pressed = 0;
    uint16_t opts = 0;
    portJoyPortNetSampleLocal(localPlayer, &held, &pressed, &opts);
    out->actionsHeld = held;
    out->actionsPressed = pressed;
    out->actionOptions = opts;
}

// An index or player out of range is ignored as a whole: neither the pad nor the action layer is
// touched.
void netGameApplyFrame(void *samples, s32 index, s32 player, const NetFrame *f) {
    if (!samples || index < 0 || index >= NET_GAME_SAMPLE_RING || player < 0 || player >= MAXCONTROLLERS) return;
    OSContPad *pad = &((contsample *)samples)[index].pads[player];
    pad->button = f->buttons;
    pad->stick_x = f->stickX;
    pad->stick_y = f->stickY;
    // Zero marks the pad as read without error, so the game takes it as connected.
    pad->errnum = 0;
    portJoyPortNetSet(player, f->actionsHeld, f->actionsPressed, f->actionOptions);
}

// An all-zero pad also has errnum 0, so the slot reads as a connected pad with no input.
void netGameClearPad(void *samples, s32 index, s32 slot) {
    if (!samples || index < 0 || index >= NET_GAME_SAMPLE_RING || slot < 0 || slot >= MAXCONTROLLERS) return;
    memset(&((contsample *)samples)[index].pads[slot], 0, sizeof(OSContPad));
}

s32 netGameSampleRingSize(void) { return NET_GAME_SAMPLE_RING; }

// --- Match ---------------------------------------------------------------------------------

s32 netGameCaptureMatch(u8 *out, s32 cap) { return portNetMatchCapture(out, cap); }
s32 netGameMatchPlayers(void) { return get_selected_num_players(); }
s32 netGameMatchStage(void) { return selected_stage; }

void netGameSeed(u64 seed) {
    lastFrameCounter = -1;
    currentFrameCounter = 0;
    previousFrameCounter = -1;
    halfFrameCounter = 0;
    isFrameCounterOdd = 0;
    halfMinusPreviousCounter = 0;
    g_randomSeed = seed;
    // The two constants differ and aren't zero, so the three generators start from three different
    // values whatever the seed.
    g_tlbRandomSeed = seed ^ 0x9E3779B97F4A7C15ull;
    g_chrObjRandomSeed = seed ^ 0xD1B54A32D192ED03ull;
}

// The cast hides any mismatch from the compiler: NetGamePlaybackFn has to stay call-compatible
// with contplaybackfunc.
void netGameInstallPlayback(NetGamePlaybackFn fn, s32 players) {
    joySetPlaybackFunc((contplaybackfunc)fn, players);
    joySetContDataIndex(1);
}

void netGameRemovePlayback(void) {
    joySetPlaybackFunc(nullptr, -1);
    joySetContDataIndex(0);
}

void netGameActionsNetMode(s32 on) {
    portJoyPortNetBegin(on);
    if (!on) portNetLockClear();
}

// --- Fingerprint ---------------------------------------------------------------------------

#define FNV_BASIS 0x811C9DC5u
#define FNV_PRIME 16777619u

// Takes the running hash, so calls chain: hashing a and then b from its result equals hashing
// their bytes in one run.
static u32 fnv(u32 h, const void *data, size_t n) {
    const u8 *p = (const u8 *)data;
    for (size_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= FNV_PRIME;
    }
    return h;
}

// The caller's array needs 1 + 5 * count entries, 21 for four players. Player i's parts start at 1
// + 5 * i, the layout that netGamePartName decodes.
s32 netGameFingerprintParts(s32 players, u32 *parts) {
    const u64 seed = g_randomSeed;
    u8 seedBytes[8];
    // Takes the seed's bytes lowest first, so this part doesn't depend on the machine's byte
    // order.
    for (int b = 0; b < 8; b++) seedBytes[b] = (u8)(seed >> (8 * b));
    s32 n = 0;
    parts[n++] = fnv(FNV_BASIS, seedBytes, sizeof seedBytes);
    const s32 count = players < MAX_PLAYER_COUNT ? players : MAX_PLAYER_COUNT;
    for (s32 i = 0; i < count; i++) {
        const player *pl = g_playerPointers[i];
        u32 *p = parts + n;
        n += 5;
        // A missing player keeps five basis values, so later players' parts don't move and a
        // player present on one machine only shows up as a difference.
        for (int k = 0; k < 5; k++) p[k] = FNV_BASIS;
        if (!pl) continue;
        // The three position floats are hashed by their bytes, so even a difference in the last
        // bit counts.
        if (pl->prop) p[0] = fnv(FNV_BASIS, &pl->prop->pos, 12);
        p[1] = fnv(fnv(FNV_BASIS, &pl->vv_theta, 4), &pl->vv_verta, 4);
        p[2] = fnv(fnv(FNV_BASIS, &pl->jarnhealth, 4), &pl->jarnarmour, 4);
        p[3] = fnv(FNV_BASIS, &pl->crosshair_angle, 8);
        u32 h = fnv(FNV_BASIS, &pl->hands[0].weaponnum, 4);
        h = fnv(h, &pl->hands[1].weaponnum, 4);
        p[4] = fnv(h, pl->ammoheldarr, sizeof pl->ammoheldarr);
    }
    return n;
}

// Works out the parts again rather than taking them, so it matches an earlier
// netGameFingerprintParts call only if the game state hasn't changed in between.
u32 netGameFingerprint(s32 players) {
    u32 parts[NET_FINGERPRINT_PARTS];
    const s32 n = netGameFingerprintParts(players, parts);
    u32 h = FNV_BASIS;
    for (s32 i = 0; i < n; i++) {
        const u8 b[4] = {(u8)parts[i], (u8)(parts[i] >> 8), (u8)(parts[i] >> 16), (u8)(parts[i] >> 24)};
        h = fnv(h, b, 4);
    }
    return h;
}

const char *netGamePartName(s32 part) {
    static const char *const names[] = {"position", "view", "health", "crosshair", "weapons"};
    static char text[32];
    if (part <= 0) return "rng";
    // Part 7 gives player (7 - 1) / 5 + 1 = 2 and name 6 % 5 = 1, so "P2 view". The next such call
    // overwrites the buffer, so a caller must copy the name first.
    snprintf(text, sizeof text, "P%d %s", (int)((part - 1) / 5 + 1), names[(part - 1) % 5]);
    return text;
}

void netGameDescribe(s32 players, char *out, s32 cap) {
    if (!out || cap <= 0) return;
    out[0] = '\0';
    if (players <= 0 || cap <= 1) return;
    s32 len = 0;
    for (s32 i = 0; i < players && i < MAX_PLAYER_COUNT && len < cap - 1; i++) {
        const player *pl = g_playerPointers[i];
        // The kill and shot counts come from a separate array, so they are reported even without a
        // player record; health and position then read as 0.
        const player_data &d = g_playerPlayerData[i];
        const f32 hp = pl ? pl->jarnhealth : 0.0f;
        f32 x = 0, y = 0, z = 0;
        if (pl && pl->prop) {
            x = pl->prop->pos.x;
            y = pl->prop->pos.y;
            z = pl->prop->pos.z;
        }
        const int n = snprintf(out + len, (size_t)(cap - len), "%sP%d hp %.2f kills %d shots %d at %.0f,%.0f,%.0f",
                               i > 0 ? ", " : "", (int)i + 1, (double)hp, (int)d.kill_count,
                               (int)(d.shot_count[0] + d.shot_count[1]), (double)x, (double)y, (double)z);
        if (n < 0) break;
        len += n;
        // snprintf returns the length it wanted, not what fitted. With cap 100, len 80 and n 40,
        // the sum of 120 is cut to 99, the terminator's place, and the loop ends.
        if (len > cap - 1) len = cap - 1;
    }
}
