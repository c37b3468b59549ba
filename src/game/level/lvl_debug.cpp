// The level's debug views and controls: what the debug settings select when
// they leave their defaults (the portal view and its controls, the collision
// overlays, the detail-edit buffer, the debug modes of the tick). The debug
// menu never opens in play, so none of this runs there.
#include "debugmenu.h"
#include "game/chr/chr.h"
#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/level/bgquery.h"
#include "game/level/lvl.h"
#include "game/level/lvl_internal.h"
#include "game/level/stan.h"
#include "game/player/player.h"
#include "memp.h"
#include "port_joy.h"
#include "snd.h"

#include <string.h>

// Turns the debug settings and button presses into debug actions and overlays. lvlDebugTick runs
// in the level tick and routes presses to the portal controls, the tile and animation steppers, or
// one of the sound, music and screen tests, while lvlDebugOverlays appends to the display list in
// the render pass. The two sides share the portal index: the tick moves it and the render pass
// hands it on while A is held. The detail-edit buffer comes from the stage's memory bank, so
// lvlDebugStageReset has to forget its pointer when that bank is reset.
#define LV_PAD_A 0x8000
#define LV_PAD_B 0x4000
#define LV_PAD_DUP 0x0800
#define LV_PAD_DDOWN 0x0400
#define LV_PAD_DLEFT 0x0200
#define LV_PAD_DRIGHT 0x0100
#define LV_PAD_L 0x0020
#define LV_PAD_R 0x0010
#define LV_PAD_CUP 0x0008
#define LV_PAD_CDOWN 0x0004
#define LV_PAD_CLEFT 0x0002
#define LV_PAD_CRIGHT 0x0001
#define LV_PAD_ALL 0xffff
// The sound test's "back" and "forward" buttons: D-pad, shoulder or c.
#define LV_SOUND_BACK (LV_PAD_DDOWN | LV_PAD_DLEFT | LV_PAD_L | LV_PAD_CLEFT)
#define LV_SOUND_FORWARD (LV_PAD_DUP | LV_PAD_DRIGHT | LV_PAD_R | LV_PAD_CRIGHT)
#define LV_MUSIC_BACK (LV_PAD_DLEFT | LV_PAD_CLEFT)
#define LV_MUSIC_FORWARD (LV_PAD_DRIGHT | LV_PAD_CRIGHT)
// Music sequences 1 to 62 (0 is none).
#define LV_MUSIC_SEQUENCES 63

#define LV_DEBUG_MODE_TILES 4
#define LV_DEBUG_MODE_MUSIC 12
#define LV_DEBUG_MODE_SOUND 13
#define LV_DEBUG_MODE_SCREEN 56

#define LV_DETAIL_EDIT_BYTES 0x3000
// Each cell is 4 bytes, so the cells fill 12000 of the 12288 bytes allocated.
#define LV_DETAIL_EDIT_CELLS 3000

s16 g_DebugMpGameSoundFxIndex;
s32 musictrack1_playing;
u8 *g_LvlDetailEditBuf;

// Kept from stage to stage, so lvPortalDebugControls clamps it to the loaded stage's portal count
// before using it.
static s32 sPortalIndex;
// The A button's state in the latest render passes, newest first. lvlPortalDebug reads as far as
// entry 4, so the history needs at least five entries.
static s32 sPortalHistory[LV_PORTAL_HISTORY];

// --- Portal debug -----------------------------------------------------------------------

Gfx *lvlPortalDebug(Gfx *gdl) {
    gdl = bgDebugRemovedPassThrough(gdl);
    // After the shift entry 1 is the previous pass, and entries 3 and 4 are the passes three and
    // four back. If A goes down in pass 10, held differs from entry 1 and the world flag flips; in
    // pass 13 entries 3 and 4 hold passes 10 and 9, differ, and flip it back. Letting go of A
    // gives the same pair of flips.
    memmove(sPortalHistory + 1, sPortalHistory, (LV_PORTAL_HISTORY - 1) * sizeof sPortalHistory[0]);
    s32 held = (joyGetButtons(0, LV_PAD_ALL) | joyGetButtons(1, LV_PAD_ALL)) & LV_PAD_A;
    // Holding A blinks the world off, and back on three passes later.
    if (held != sPortalHistory[1]) lvlSetDrawWorldFlag(!lvlGetDrawWorldFlag());
    if (sPortalHistory[3] != sPortalHistory[4]) lvlSetDrawWorldFlag(!lvlGetDrawWorldFlag());
    sPortalHistory[0] = held;
    // -1 stands for no portal while A is up.
    bgRemovedHookA(held ? sPortalIndex : -1);
    return gdl;
}

// The index moves along the loaded stage's portals only: the controls below
// change the record it names.
static void lvPortalDebugControls(void) {
    u16 held = joyGetButtons(0, LV_PAD_ALL) | joyGetButtons(1, LV_PAD_ALL);
    u16 pressed = joyGetButtonsPressedThisFrame(0, LV_PAD_ALL) | joyGetButtonsPressedThisFrame(1, LV_PAD_ALL);
    s32 last = bgPortalCount() - 1;
    // A stage without portals leaves last at -1, and the clamp below would then turn the index
    // negative.
    if (last < 0) return;
    if ((pressed & LV_PAD_DLEFT) && sPortalIndex > 0) sPortalIndex--;
    if ((pressed & LV_PAD_DRIGHT) && sPortalIndex < last) sPortalIndex++;
    if (sPortalIndex > last) sPortalIndex = last;
    s32 p = sPortalIndex;
    bool down = pressed & LV_PAD_DDOWN, up = pressed & LV_PAD_DUP;
    // Holding both shoulders has to be tested first, or the R branch would take it. This branch
    // reads D-pad down from pad 0 alone, while the others accept either pad.
    if ((held & LV_PAD_R) && (held & LV_PAD_L)) {
        if (joyGetButtonsPressedThisFrame(0, LV_PAD_DDOWN)) bgSwapConnectedRooms(p);
    } else if (held & LV_PAD_R) {
        bool closed = bgGetDataPortalsControlBytes1Bit1(p);
        // The current state is checked before each change, so a press that asks for the state the
        // portal already has does nothing.
        if (down && !closed) bgToggleDataPortalsContrlBytes1Bit1(p, 0);
        if (up && closed) bgToggleDataPortalsContrlBytes1Bit1(p, 1);
    } else if (held & LV_PAD_L) {
        bool special = bgGetDataPortalsControlBytes1Bit2(p);
        if (down && special) bgClearDataPortalsControlBytes1Low2Bits(p);
        if (up && !special) bgSetDataPortalsControlBytes1Bit2(p);
    } else {
        if (down) bgPortalSlackStepDown(p);
        if (up) bgPortalSlackStepUp(p);
    }
}

s32 lvlPortalDebugIndex(void) { return sPortalIndex; }

// --- Overlays of the render pass ------------------------------------------------------------

Gfx *lvlDebugOverlays(Gfx *gdl) {
    if (get_debug_portal_flag()) gdl = lvlPortalDebug(gdl);
    if (get_debug_stan_problems_flag()) gdl = stanDrawDebugProblems(gdl);
    if (get_debug_stanhit_flag()) gdl = write_stan_tiles_in_yellow(gdl);
    if (get_debug_stanregion_flag()) gdl = stanDrawDebugRegions(gdl);
    return gdl;
}

// --- Detail-edit buffer -----------------------------------------------------------------------

static void lvDetailEditBuffer(void) {
    // Allocates once per stage: a set pointer means the buffer exists, and lvlDebugStageReset
    // clears it for the next stage.
    if (!get_debug_joy2detailedit_flag() || g_LvlDetailEditBuf) return;
    u8 *buf = (u8 *)mempAllocBytesInBank(LV_DETAIL_EDIT_BYTES, MEMPOOL_STAGE);
    g_LvlDetailEditBuf = buf;
    for (s32 i = 0; i < LV_DETAIL_EDIT_CELLS; i++) {
        u8 *cell = buf + 4 * i;
        cell[0] = 255;
        // The top three bits become 001, then bits 2-4 become 001.
        cell[1] = (u8)((cell[1] & 0x1f) | 0x20);
        // The two lowest bits keep their value: 0xff becomes 0x3f in the first step and 0x27 here.
        // Bytes 2 and 3 of the cell are left alone.
        cell[1] = (u8)((cell[1] & ~0x1c) | 0x04);
    }
}

// --- Debug modes of the tick -------------------------------------------------------------------

static void lvSoundTest(u16 pressed) {
    // The index moves before the sound plays, so it names the sound just heard and c-up can repeat
    // it.
    if (pressed & LV_SOUND_BACK) sndPlaySfx(g_sfxBankPtr, --g_DebugMpGameSoundFxIndex, nullptr);
    if (pressed & LV_SOUND_FORWARD) sndPlaySfx(g_sfxBankPtr, ++g_DebugMpGameSoundFxIndex, nullptr);
    if (pressed & LV_PAD_CDOWN) sndDeactivateAllSfxByFlag_1();
    if (pressed & LV_PAD_CUP) sndPlaySfx(g_sfxBankPtr, g_DebugMpGameSoundFxIndex, nullptr);
}

s32 lvlMusicTestStep(s32 n, s32 step) {
    // Only the sign of step counts. Adding 62 modulo 63 steps back by one without going negative:
    // 5 gives 67 % 63 = 4. Landing on 0 skips to the far end, so 1 steps back to 62 and 62 steps
    // forward to 1.
    n = (n + (step < 0 ? LV_MUSIC_SEQUENCES - 1 : 1)) % LV_MUSIC_SEQUENCES;
    if (n == 0) n = step < 0 ? LV_MUSIC_SEQUENCES - 1 : 1;
    return n;
}

static void lvMusicTest(u16 pressed) {
    if (pressed & LV_MUSIC_BACK) {
        musictrack1_playing = lvlMusicTestStep(musictrack1_playing, -1);
        musicTrack1Play(musictrack1_playing);
    }
    if (pressed & LV_MUSIC_FORWARD) {
        musictrack1_playing = lvlMusicTestStep(musictrack1_playing, 1);
        musicTrack1Play(musictrack1_playing);
    }
    // Stopping leaves the sequence number as it is, so the next step carries on from there.
    if (pressed & LV_PAD_DDOWN) musicTrack1Stop();
    if (pressed & LV_PAD_B) musicTrack1SaveCurrentVolumeAsTrackDefault();
}

static void lvScreenOffsets(u16 held) {
    // Works on held buttons, so an offset moves by one every tick until release; opposite buttons
    // held together cancel out.
    viSetHorizontalOffset(viGetHorizontalOffset() + !!(held & LV_PAD_CRIGHT) - !!(held & LV_PAD_CLEFT));
    viSet800232A0(viGet800232A0() + !!(held & LV_PAD_CDOWN) - !!(held & LV_PAD_CUP));
}

void lvlDebugTick(bool frontEnd) {
    s32 mode = getDebugMode();
    u16 held = joyGetButtons(0, LV_PAD_ALL);
    u16 pressed = joyGetButtonsPressedThisFrame(0, LV_PAD_ALL);
    // The front end calls this too, but the controls in this block work on stage data and are left
    // out there.
    if (!frontEnd) {
        lvDetailEditBuffer();
        if (get_debug_portal_flag()) lvPortalDebugControls();
        if (mode == LV_DEBUG_MODE_TILES) {
            if (pressed & LV_PAD_CLEFT) stanDebugStepTile(-1);
            if (pressed & LV_PAD_CRIGHT) stanDebugStepTile(1);
        }
        if (mode == LV_DEBUG_MODE_ANIMVIEW) {
            if (pressed & LV_PAD_CLEFT) chrDecrementAnimationTablePointerCount();
            if (pressed & LV_PAD_CRIGHT) chrIncrementAnimationTablePointerCount();
            if (pressed & LV_PAD_L) chrToggleAnimDebugStepMode();
            // Written on every tick of this mode, so letting go of R clears the flag again.
            chrSetAnimDebugStepFlag((held & LV_PAD_R) != 0);
        }
    }
    if (mode == LV_DEBUG_MODE_SOUND) {
        lvSoundTest(pressed);
    } else if (mode == LV_DEBUG_MODE_SCREEN) {
        lvScreenOffsets(held);
    } else if (mode == LV_DEBUG_MODE_MUSIC) {
        lvMusicTest(pressed);
    }
}

void lvlDebugStageReset(void) { g_LvlDetailEditBuf = nullptr; }

// Puts back the starting values, including the indexes and history that a plain stage reset keeps.
void lvlDebugTestReset(void) {
    lvlDebugStageReset();
    g_DebugMpGameSoundFxIndex = 0;
    musictrack1_playing = 0;
    sPortalIndex = 0;
    memset(sPortalHistory, 0, sizeof sPortalHistory);
}
