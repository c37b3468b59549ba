// Weak stand-ins for what the camera modes and the stage start call in the
// fades, messages, lives and body code that is not written yet: the colour
// screen and the body fade keep their fields without drawing, the body is
// never built, the detached camera takes the eye and its tile as given, the
// start pad is the first, and a life begins with the eye height and the fist.
#include "deb.h"
#include "game/level/lvl.h"
#include "game/player/inventory.h"
#include "game/player/jarncamera.h"

#define WEAK __attribute__((weak))

WEAK s32 display_statusbar, status_bar_text_buffer_index;
WEAK s32 starting_weapon[2];
WEAK s32 g_ExplodeTankOnDeathFlag;

// The colour screen: set at once, or a fade of the strength; the fade step
// runs it over g_GlobalTimerDelta like the real one, so the camera modes'
// waits on a finished fade end.
WEAK void currentPlayerSetFadeColour(s32 r, s32 g, s32 b, f32 frac) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->colourscreenred = r;
    p->colourscreengreen = g;
    p->colourscreenblue = b;
    p->colourscreenfrac = frac;
    p->colourfadetime60 = p->colourfadetimemax60 = -1.0f;
}

WEAK void currentPlayerSetFadeFrac(f32 maxfadetime, f32 frac) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->colourfadefracold = p->colourscreenfrac;
    p->colourfadefracnew = frac;
    p->colourfadetime60 = 0.0f;
    p->colourfadetimemax60 = maxfadetime;
}

WEAK s32 currentPlayerIsFadeComplete(void) {
    return !g_CurrentPlayer || g_CurrentPlayer->colourfadetimemax60 < 0.0f;
}

WEAK void currentPlayerUpdateColourScreenProperties(void) {
    player *p = g_CurrentPlayer;
    if (!p || p->colourfadetimemax60 < 0.0f) return;
    p->colourfadetime60 += g_GlobalTimerDelta;
    if (p->colourfadetime60 < p->colourfadetimemax60) {
        f32 t = p->colourfadetime60 / p->colourfadetimemax60;
        p->colourscreenfrac = p->colourfadefracold + (p->colourfadefracnew - p->colourfadefracold) * t;
    } else {
        p->colourscreenfrac = p->colourfadefracnew;
        p->colourfadetimemax60 = -1.0f;
    }
}

WEAK void currentPlayerStartChrFade(f32 duration60, f32 targetfrac) {
    debStandinNote("currentPlayerStartChrFade");
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->jarnfadetime60 = 0.0f;
    p->jarnfadetimemax60 = duration60;
    p->jarnfadefracnew = targetfrac;
}

WEAK void currentPlayerResetToDefaultChrFade(void) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->jarnfadetime60 = p->jarnfadetimemax60 = -1.0f;
}

WEAK void solo_char_load(void) { debStandinNote("solo_char_load"); }

WEAK void jarnviewSetCurrentPlayerPosition(coord3d *eye, coord3d *lookat, coord3d *up, StandTile *tile,
                                           coord3d *) {
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->pos = *eye;
    p->pos2 = *lookat;
    p->offset = *up;
    p->pos3 = *eye;
    p->cameratile = tile;
}

WEAK s32 jarnviewGetRandomSpawnPadIndex(void) { return 0; }
WEAK s32 portMpSpawnWithWeapon(void) { return 0; }
WEAK void jarnviewResetUpperTextDisplay(void) { debStandinNote("jarnviewResetUpperTextDisplay"); }

// A life begins: the eye height of the player's character and the fist.
WEAK void jarnviewPlayerBeginLife(void) {
    debStandinNote("jarnviewPlayerBeginLife");
    player *p = g_CurrentPlayer;
    if (!p) return;
    p->kills_this_life = 0;
    p->eyeheight = 185.0f * g_playerPerm->player_perspective_height - 10.0f;
    p->lifestarttime60 = mission_timer;
    p->healthdisplaytime = 0;
    jarninvAddInvItem(ITEM_FIST);
}
