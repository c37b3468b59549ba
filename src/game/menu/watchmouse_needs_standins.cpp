// Weak stand-ins for the watch's settings rows as the mouse uses them: the
// face boxes and volumes are real, a drop-down sits at its row's value, no
// row has value columns or a drop-down, and the wheel never scrolls a page.
#include "game/menu/watchmouse_needs.h"

#include "game/menu/menu_frontend.h"
#include "game/menu/watchmenu_needs.h"
#include "game/menu/watchmenu_state.h"
#include "game/player/player.h"
#include "port_watch.h"

#define WEAK __attribute__((weak))

WEAK s32 sPortWatchScroll = 0;
WEAK s32 sPortWatchIndexByMouse = 0;

WEAK void portWatchFaceBox(f32 x0, f32 z0, f32 x1, f32 z1, f32 *l, f32 *t, f32 *r, f32 *b) {
    const f32 xs[4] = {x0, x1, x0, x1}, zs[4] = {z0, z0, z1, z1};
    for (s32 i = 0; i < 4; i++) {
        f32 sx, sy;
        portWatchProjectFace(xs[i], zs[i], &sx, &sy);
        if (i == 0 || sx < *l) *l = sx;
        if (i == 0 || sx > *r) *r = sx;
        if (i == 0 || sy < *t) *t = sy;
        if (i == 0 || sy > *b) *b = sy;
    }
}
WEAK void portWatchDropBox(s32 rowY, s32 *x0, s32 *y0, s32 *w, s32 *n) {
    const s32 count = portWatchDropCount();
    *n = count < 7 ? count : 7;
    *w = 100;
    *x0 = 225 - *w / 2;
    *y0 = portWatchDropTop() ? portWatchDropTop() : rowY;
}
WEAK void portWatchDropAnchor(s32) {}
WEAK f32 portWatchValueSplitX(s32, s32) {
    return 165.0f;
}
WEAK s32 portWatchValueColumnHit(s32, s32, s32, f32) {
    return -1;
}
WEAK void portWatchStepRow(s32 row, s32 dir) {
    if (row < 0 || dir == 0) return;
    portWatchRowStep(g_portWatchPage, row, dir);
    controlstick_lr_enabled = 0;
    watchPlay(OPTION_CHOOSE_SFX);
}
WEAK s32 portWatchRowDropdown(s32, s32) {
    return 0;
}
WEAK s32 portWatchWheelScroll(s32) {
    return 0;
}
WEAK void portWatchSetVolume(s32 which, f32 level) {
    const s32 v = level < 0.0f ? 0 : level > 1.0f ? 32767 : (s32)(level * 32767.0f + 0.5f);
    if (which == 0)
        set_mTrack2Vol(v);
    else
        call_sndApplyVolumeAllSfxSlot(v);
}
