// Where the HUD groups sit: their slide from the 4:3 places out to the
// screen edges on a wide frame, the anchor commands that carry the slide to
// the renderer, and the half-size HUD scale bracket.
#include "game/player/hud.h"

#include "game/core/frametiming.h"
#include "game/level/lvl.h"
#include "game/menu/menuopts.h"
#include "game/player/player.h"
#include "pcsched.h"
#include "port_env.h"
#include "port_settings.h"
#include "port_video.h"

#include <string.h>

// A slide covers this many video fields end to end (half a second).
#define HUD_SLIDE_FIELDS 30.0f
// More frames than this without an update: the slides jump.
#define HUD_SLIDE_IDLE_FRAMES 2u
#define HUD_WIDE_MIN 1.001f
// Each pivot coordinate has 12 bits in the scale command, so this limit keeps a large y from
// spilling into x.
#define HUD_PIVOT_MAX 4094

// Both slides run linearly from 0 (the 4:3 place) to 1 (the edge). A negative value means no tick
// has placed them yet.
f32 g_portHudSlide = -1.0f;
f32 g_portHealthSlide = -1.0f;
u32 g_portHudSlideLastFrame;

// QV_HUDEDGES, read once: -1 follow the settings, 0 never, 1 always.
static s32 sEdges = -2;
static f32 (*sFrameWide)(void) = portFrameWideFactor;
static s32 (*sScaleActive)(void) = portHudScaleActive;

static s32 hudEdgesSwitch(void) {
    // -2 marks the variable as not yet looked up, so it is read once; hudTestReset puts -2 back to
    // force a new look.
    if (sEdges == -2) {
        const char *v = portEnvGet("QV_HUDEDGES");
        sEdges = !v ? -1 : v[0] == '0' ? 0 : 1;
    }
    return sEdges;
}

void hudTestReset(void) {
    sEdges = -2;
    g_portHudSlide = g_portHealthSlide = -1.0f;
    g_portHudSlideLastFrame = 0;
    hudRectTestReset();
    hudAmmoTestReset();
}

void hudTestSetPlatform(f32 (*frameWide)(void), s32 (*scaleActive)(void)) {
    sFrameWide = frameWide ? frameWide : portFrameWideFactor;
    sScaleActive = scaleActive ? scaleActive : portHudScaleActive;
}

static bool hudFrameWide(void) { return sFrameWide() > HUD_WIDE_MIN; }

static bool hudSoloPillars(void) { return portClassicPillars() && getPlayerCount() == 1; }

// The frame test comes first, so even a forced 1 does nothing on a 4:3 frame. With one player the
// screen ratio decides, with two portMpHudWide does, and three or more go wide unless the switch
// is 0.
s32 hudWantsWide(void) {
    if (!hudFrameWide()) return 0;
    const s32 sw = hudEdgesSwitch();
    if (sw == 1) return 1;
    const s32 players = getPlayerCount();
    if (players <= 1) return sw < 0 && get_screen_ratio() == 1;
    if (sw == 0) return 0;
    return portMpHudWide() || players >= 3;
}

s32 healthWantsWide(void) {
    if (!hudFrameWide()) return 0;
    const s32 sw = hudEdgesSwitch();
    if (sw == 1) return 1;
    if (sw == 0) return 0;
    return portHealthWide() || getPlayerCount() >= 3;
}

static f32 hudClamp01(f32 v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The result stops at the target when a step would pass it, so a slide settles without swinging
// around it.
static f32 hudStepTowards(f32 v, f32 target, f32 step) {
    if (v < target) return v + step < target ? v + step : target;
    if (v > target) return v - step > target ? v - step : target;
    return v;
}

// Moves both slides towards 0 or 1. A delta of one field adds 1/30, so a full slide takes 30 such
// ticks; solo pillars force the target to 0.
void portHudSlideTick(void) {
    const bool pillars = hudSoloPillars();
    const f32 h = hudWantsWide() && !pillars ? 1.0f : 0.0f;
    const f32 a = healthWantsWide() && !pillars ? 1.0f : 0.0f;
    const u32 frame = g_PortFramesPumped;
    // 1.
    if (g_portHudSlide < 0.0f || frame - g_portHudSlideLastFrame > HUD_SLIDE_IDLE_FRAMES) {
        // After a gap the HUD appears at its target at once: last tick at frame 10 and this one at
        // 13 differ by 3, over the limit of 2. The unsigned difference also holds when the counter
        // wraps.
        g_portHudSlide = h;
        g_portHealthSlide = a;
    } else {
        // 2.
        const f32 step = (f32)portTickDelta / HUD_SLIDE_FIELDS;
        g_portHudSlide = hudStepTowards(g_portHudSlide, h, step);
        g_portHealthSlide = hudStepTowards(g_portHealthSlide, a, step);
    }
    // 3.
    g_portHudSlide = hudClamp01(g_portHudSlide);
    g_portHealthSlide = hudClamp01(g_portHealthSlide);
    g_portHudSlideLastFrame = frame;
}

// The eased slide: with the pillars moving it follows them, else the
// smooth step of the linear slide.
static f32 hudEased(f32 s, bool wants) {
    const f32 pillars = portClassicPillarsProgress();
    // Only a group that wants the edges follows the pillars; at progress 0.25 it stands at 0.75.
    if (wants && pillars > 0.0f && pillars < 1.0f) return 1.0f - pillars;
    // Smooth step: a linear 0.25 becomes 0.0625 * 2.5 = 0.156, so the motion starts and ends
    // gently.
    if (s >= 0.0f) return s * s * (3.0f - 2.0f * s);
    // Before the first tick the settings alone give the place.
    return wants && !hudSoloPillars() ? 1.0f : 0.0f;
}

f32 portHudSlide(void) { return hudEased(g_portHudSlide, hudWantsWide() != 0); }
f32 portHealthSlide(void) { return hudEased(g_portHealthSlide, healthWantsWide() != 0); }

u32 portHudAnchorFrac(void) {
    // Rounds to the nearest of 255 steps: a slide of 0.5 gives 128, stored from bit 16 up, above
    // the group number that hudAnchorBegin adds.
    const u32 frac = (u32)(portHudSlide() * 255.0f + 0.5f);
    return (frac > 255u ? 255u : frac) << 16 | HUD_ANCHOR_FRAC_SET;
}

s32 hudAnchorsToEdges(void) { return portHudSlide() > 0.0f; }
s32 healthAnchorsToEdges(void) { return portHealthSlide() > 0.0f; }

s32 hudLayoutWide(void) { return portHudSlide() > 0.0f && (getPlayerCount() < 3 || portMpHudWide()); }

s32 portHealthIsWide(void) { return portHealthWide(); }

s32 portHudScaleOn(void) { return lvlGetCurrentStageToLoad() != HUD_NO_SCALE_STAGE && sScaleActive(); }

static u32 hudPivot(f32 pixels) {
    // Pivots are in quarter pixels: 100.25 becomes 401. Negative positions become 0.
    const s32 q = (s32)(pixels * 4.0f);
    return (u32)(q < 0 ? 0 : q > HUD_PIVOT_MAX ? HUD_PIVOT_MAX : q);
}

Gfx *portHudScaleBegin(Gfx *gdl, f32 x, f32 y) {
    // Begin and end each ask portHudScaleOn, so its answer must stay the same between the two
    // calls or the bracket is left unbalanced.
    if (!portHudScaleOn()) return gdl;
    *gdl++ = Gfx{HUD_HINT_W0, HUD_SCALE_BEGIN | hudPivot(x) << 12 | hudPivot(y)};
    return gdl;
}

Gfx *portHudScaleEnd(Gfx *gdl) {
    if (!portHudScaleOn()) return gdl;
    *gdl++ = Gfx{HUD_HINT_W0, HUD_SCALE_END};
    return gdl;
}

Gfx *hudAnchorBegin(Gfx *gdl, s32 group) {
    *gdl++ = Gfx{HUD_ANCHOR_W0, portHudAnchorFrac() | (u32)group};
    return gdl;
}

Gfx *hudAnchorEnd(Gfx *gdl) {
    *gdl++ = Gfx{HUD_ANCHOR_W0, 0};
    return gdl;
}

s32 hudAnchorFraction(void) { return (s32)portHudAnchorFrac(); }

s32 hudGadgetNameOrTimerShown(void) { return portGadgetHudNameShown() || portMissionTimerShown(); }
