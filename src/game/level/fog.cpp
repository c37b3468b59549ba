// Fog and environment: serving the tables from the ROM, choosing and
// applying a stage's environment, blending, the fog commands, the list
// rewrites, fog culling and prop fog.
#include "game/level/fog.h"

#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "game/core/viewport.h"
#include "game/level/bg.h"
#include "game/level/fog_internal.h"
#include "game/player/player.h"
#include "port_console.h"
#include "port_env.h"
#include "port_settings.h"
#include "romdata.h"

// Chooses a stage's fog and sky settings and turns them into the values used for drawing and
// culling. The tables are first converted from the ROM; fogLoadLevelEnvironment then picks a
// record and hands it to fogLoadCurrentEnvironment, which derives the distances and curves.
// Blending builds a mixed record and sends it down the same path. The fog commands, the visibility
// test and the prop fog read that shared state and do nothing much while g_FogSkyIsEnabled is 0.
// Rewriting display lists through the lookup tables is independent of the rest.
#define FOG_ROM_CDATA_VADDR 0x80020D90u
// The fallback z range of a stage without a fog record.
#define FOG_SKYONLY_NEAR 15.0f
#define FOG_SKYONLY_FAR 10000.0f
// Every 61st prop fog computation is traced under QV_DUMP_JARN.
#define FOG_PROPFOG_TRACE_EVERY 61

CurrentEnvironmentRecord g_CurrentEnvironment;
s32 g_FogSkyIsEnabled;
NearFogRecord *g_NearFogValuesP;
EnvironmentRecord *g_EnvironmentMainp;
EnvironmentRecord *g_EnvironmentAltp;
// FLT_MAX stands for no fog limit.
f32 g_ScaledFarFogIntensity = FLT_MAX;
FogDetails g_CurFogDetails;
// A negative value means there is no curve, and props are then left unfogged.
f32 g_PropFogRegA = -1.0f, g_PropFogRegB;

// Holds the blended record so the tables stay untouched. It has to be static because
// g_NearFogValuesP may point into it after the blend returns.
static EnvironmentRecord sBlendScratch;
static u32 sPropFogCalls;

// ---- switches, read at first use ----

enum { SW_UNREAD = -1 };
static s32 sNoFog = SW_UNREAD, sFogAudit = SW_UNREAD, sPropFogVorl = SW_UNREAD, sDumpJarn = SW_UNREAD;
static f32 sFarX = -1.0f;

static s32 fogSwitch(s32 *cell, const char *name) {
    if (*cell == SW_UNREAD) *cell = portEnvGet(name) != nullptr;
    return *cell;
}

// QV_FARX: a decimal number; anything not above 1 (or not a number) is 1.
static f32 fogFarX(void) {
    // The stored value is at least 1 after reading, so a negative one can only mean unread.
    if (sFarX < 0.0f) {
        const char *text = portEnvGet("QV_FARX");
        f32 v = 1.0f;
        if (text && *text) {
            char *end = nullptr;
            v = strtof(text, &end);
            if (end == text || !(v > 1.0f)) v = 1.0f;
        }
        sFarX = v;
    }
    return sFarX;
}

void fogResetSwitchesForTest(void) {
    sNoFog = sFogAudit = sPropFogVorl = sDumpJarn = SW_UNREAD;
    sFarX = -1.0f;
    sPropFogCalls = 0;
}

// ---- serving from the ROM ----

static u32 fogBe32(const u8 *p) { return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3]; }

// Copies count records of size bytes and turns the listed 32- and 16-bit
// fields into native order; single bytes stay as they are.
static void fogServeRecords(void *dst, const u8 *src, u32 count, u32 size, const u8 *w32, u32 n32, const u8 *w16,
                            u32 n16) {
    // Fields are rebuilt from the source bytes, so the result is right whatever the host's byte
    // order: 00 00 03 E8 becomes 1000. Using memcpy means neither side has to be aligned.
    for (u32 i = 0; i < count; i++) {
        u8 *d = (u8 *)dst + i * size;
        const u8 *s = src + i * size;
        memcpy(d, s, size);
        for (u32 k = 0; k < n32; k++) {
            u32 v = fogBe32(s + w32[k]);
            memcpy(d + w32[k], &v, 4);
        }
        for (u32 k = 0; k < n16; k++) {
            u16 v = (u16)(s[w16[k]] << 8 | s[w16[k] + 1]);
            memcpy(d + w16[k], &v, 2);
        }
    }
}

void portFogServeFromRom(void) {
    u32 size = 0;
    const u8 *cdata = romdataCdata(&size);
    // Without the ROM data the tables keep what they already hold. The same goes for either table
    // if the data is too short to contain it.
    if (!cdata) return;
    // Byte offsets of the multi-byte fields. The gaps, such as 40..43 and 64..67 here, are copied
    // unchanged. The lists must follow the record layouts: a moved field needs its offset changed
    // here too.
    static const u8 kEnv32[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 44, 52, 56, 60, 68, 76, 80, 84, 88};
    static const u8 kEnv16[] = {48, 50, 72, 74};
    static const u8 kSky32[] = {0, 8, 16, 20, 24, 32, 40, 44, 48, 52};
    static const u8 kSky16[] = {12, 14, 36, 38};
    if (size >= FOG_CDATA_ENV_OFFSET + FOG_ROM_ENV_RECORDS * sizeof(EnvironmentRecord)) {
        fogServeRecords(fog_tables, cdata + FOG_CDATA_ENV_OFFSET, FOG_ROM_ENV_RECORDS, sizeof(EnvironmentRecord),
                        kEnv32, sizeof kEnv32, kEnv16, sizeof kEnv16);
        portConLogf("qv: romdata: fog_tables served from the ROM (%u environments)\n", (unsigned)FOG_ROM_ENV_RECORDS);
    }
    if (size >= FOG_CDATA_SKY_OFFSET + FOG_ROM_SKY_RECORDS * sizeof(EnvironmentFoglessRecord))
        fogServeRecords(fog_tables2, cdata + FOG_CDATA_SKY_OFFSET, FOG_ROM_SKY_RECORDS,
                        sizeof(EnvironmentFoglessRecord), kSky32, sizeof kSky32, kSky16, sizeof kSky16);
}

// ---- choosing and applying ----

static void fogCopySky(const SkyBoxRecord *sky) { memcpy(&g_CurrentEnvironment.Red, sky, sizeof *sky); }

// Returns the first record with this id. An id of 0 ends the table, so 0 itself is never found.
static EnvironmentRecord *fogFind(u32 id) {
    for (EnvironmentRecord *e = fog_tables; e < fog_tables + FOG_TABLE_RECORDS && e->Id != 0; e++)
        if (e->Id == id) return e;
    return nullptr;
}

void fogLoadFoglessCurrentEnvironment(EnvironmentFoglessRecord *env) {
    if (env) fogCopySky(&env->Sky);
}

// Fog off with the sky of the environment kept: what a stage without a fog
// record, QV_NOFOG and a record with an empty fog band share.
static void fogSwitchOff(void) {
    g_FogSkyIsEnabled = 0;
    g_NearFogValuesP = nullptr;
}

// Looks for the most specific record first: the cinema one if asked for, then the stage with its
// player count, then the general one for that count. For stage 33 with two players that means ids
// 233 and then 200. A single player adds nothing to the id and has no general record.
void fogLoadLevelEnvironment(s32 stage, s32 cinema) {
    g_ScaledFarFogIntensity = FLT_MAX;
    const s32 n = getPlayerCount();
    const u32 p = n > 1 ? (u32)n * 100u : 0u;
    EnvironmentRecord *r = nullptr;
    if (cinema) r = fogFind((u32)stage + ENVIRONMENTDATA_CINEMA);
    if (!r) r = fogFind((u32)stage + p);
    if (!r && n >= 2) r = fogFind(p);
    if (r) {
        g_EnvironmentMainp = r;
        g_EnvironmentAltp = r + 1; // the terminator at worst
        fogLoadCurrentEnvironment(r);
        return;
    }
    // No fog record: the blend has nothing to blend from on this stage.
    g_EnvironmentMainp = g_EnvironmentAltp = nullptr;
    viSetZRange(FOG_SKYONLY_NEAR, FOG_SKYONLY_FAR);
    fogSwitchOff();
    // The first sky is the default. The loop does not stop at a match, so the last record for the
    // stage wins.
    EnvironmentFoglessRecord *sky = &fog_tables2[0];
    for (EnvironmentFoglessRecord *e = fog_tables2; e < fog_tables2 + FOG_TABLE2_RECORDS && e->Id != 0; e++)
        if (e->Id == (u32)stage) sky = e;
    fogLoadFoglessCurrentEnvironment(sky);
}

// Makes env current. The near fog pointer may refer into the record, so env must outlive the call.
// A null env leaves everything as it was.
void fogLoadCurrentEnvironment(EnvironmentRecord *env) {
    if (!env) return;
    const f32 near = env->Visibility.BlendMultiplier, far = env->Visibility.FarFog;
    const s32 mn = env->Fog.DifferenceFromFarIntensity, mx = env->Fog.FarIntensity;
    const f32 s = bgGetLevelVisibilityScale();
    viSetZRange(near, far);
    f32 z[2];
    viGetZRange(z);
    const f32 zn = z[0] / s, zf = z[1] / s;
    g_CurrentEnvironment.DifferenceFromFarIntensity = mn;
    g_CurrentEnvironment.FarIntensity = mx;
    fogCopySky(&env->Sky);
    // The fog commands and the curve divide by the band's width: a record
    // without one is drawn without fog rather than faulting.
    if (mx <= mn) {
        portConLogf("qv: fog: environment %u has an empty fog band (%d..%d) - drawn without fog\n", (unsigned)env->Id,
                    mn, mx);
        g_ScaledFarFogIntensity = FLT_MAX;
        g_PropFogRegA = -1.0f;
        g_PropFogRegB = 0.0f;
        fogSwitchOff();
        return;
    }
    // The band limits are thousandths of the z range. With a range of 15..1015 and mx = 996, the
    // fog limit is 15 + 0.996 * 1000 = 1011.
    const f32 F = (f32)mx / 1000.0f, D = (f32)mn / 1000.0f;
    g_ScaledFarFogIntensity = zn + F * (zf - zn);
    const f32 sn = near / s, sf = far / s, t = 128.0f / (F - D);
    g_CurFogDetails.g_CurFogDetails = sn;
    g_CurFogDetails.scaled_far_fog_dist = sf;
    g_CurFogDetails.far_fog_dist_scaled = -t * sf * (sn + 1.0f) / (sf - sn) / 255.0f;
    g_CurFogDetails.near_fog_dist_scaled = (t * (sf + 1.0f) / (sf - sn) + 256.0f * (0.5f - D) / (F - D)) / 255.0f;
    if (far > near && near > 0.0f) {
        const f32 fmn = (f32)mn, fmx = (f32)mx;
        // Gives the prop curve A - B / depth, using the same multiplier and offset as the fog
        // command but in floating point. With near 10, far 1010 and a band of 900..1000, E2 is
        // 2.02, K is 1280, B about 101.4 and A about 1.104, so fog starts near depth 92 and is
        // just above full at the far plane.
        const f32 K = 128000.0f / (fmx - fmn), E2 = 2.0f * far / (far - near);
        g_PropFogRegB = E2 * K * near / 255.0f;
        g_PropFogRegA = ((E2 - 1.0f) * K + (500.0f - fmn) * 256.0f / (fmx - fmn)) / 255.0f;
    } else {
        g_PropFogRegA = -1.0f;
        g_PropFogRegB = 0.0f;
    }
    const NearFogRecord *nfd = &env->Visibility.Nfd;
    if (fogSwitch(&sFogAudit, "QV_FOG_AUDIT")) {
        // The depth at which the prop curve reaches 1, found by solving A - B / (s * z) = 1. If A
        // is not above 1 the curve never gets there, and -1 is printed.
        const f32 cull = g_PropFogRegA > 1.0f && s > 0.0f ? g_PropFogRegB / (s * (g_PropFogRegA - 1.0f)) : -1.0f;
        printf("fogaudit: n=%.1f f=%.1f mn=%d mx=%d vs=%f curve_near=%f curve_far=%f regA=%f regB=%f "
               "regcull_world=%f scaledfar=%f nfd=%.0f/%.0f/%.0f\n",
               near, far, mn, mx, s, g_CurFogDetails.near_fog_dist_scaled, g_CurFogDetails.far_fog_dist_scaled,
               g_PropFogRegA, g_PropFogRegB, cull, g_ScaledFarFogIntensity, nfd->NearFog, nfd->MaxVisRange,
               nfd->MaxObfuscationRange);
        fflush(stdout);
    }
    g_NearFogValuesP = env->Visibility.Nfd.NearFog == 0.0f ? nullptr : &env->Visibility.Nfd;
    // Checked after the values are worked out, so the audit line still shows them; the pointer set
    // just above is cleared again.
    if (fogSwitch(&sNoFog, "QV_NOFOG")) {
        fogSwitchOff();
        return;
    }
    g_FogSkyIsEnabled = 1;
    const f32 farx = fogFarX();
    // Stretches only the z range. The fog values were computed from the record's own far distance
    // and stay where they are.
    if (farx > 1.0f) viSetZRange(near, farx * far);
}

static f32 fogLerp(f32 a, f32 b, f32 f) { return a + f * (b - a); }
// Clears the low three bits, so blended colours move in steps of 8: halfway between 100 and 200 is
// 150, stored as 144.
static u8 fogLerpColour(u8 a, u8 b, f32 f) { return (u8)((s32)fogLerp(a, b, f) & ~7); }

void fogSwitchToSolosky2(f32 fraction) {
    // Before any fog record was chosen for the stage there is nothing to
    // blend between (an earlier stage's records would be wrong).
    if (!g_EnvironmentMainp || !g_EnvironmentAltp) return;
    const EnvironmentRecord *m = g_EnvironmentMainp, *a = g_EnvironmentAltp;
    // Starts from a full copy, so the fields not blended below, the near fog values among them,
    // come from the main record.
    sBlendScratch = *m;
    EnvironmentRecord *o = &sBlendScratch;
    o->Visibility.BlendMultiplier = fogLerp(m->Visibility.BlendMultiplier, a->Visibility.BlendMultiplier, fraction);
    o->Visibility.FarFog = fogLerp(m->Visibility.FarFog, a->Visibility.FarFog, fraction);
    o->Fog.DifferenceFromFarIntensity = (s32)fogLerp((f32)m->Fog.DifferenceFromFarIntensity,
                                                     (f32)a->Fog.DifferenceFromFarIntensity, fraction);
    o->Fog.FarIntensity = (s32)fogLerp((f32)m->Fog.FarIntensity, (f32)a->Fog.FarIntensity, fraction);
    o->Sky.Red = fogLerpColour(m->Sky.Red, a->Sky.Red, fraction);
    o->Sky.Green = fogLerpColour(m->Sky.Green, a->Sky.Green, fraction);
    o->Sky.Blue = fogLerpColour(m->Sky.Blue, a->Sky.Blue, fraction);
    fogLoadCurrentEnvironment(o);
}

CurrentEnvironmentRecord *fogGetCurrentEnvironmentp(void) { return &g_CurrentEnvironment; }

// With no limit set the product overflows to infinity, which still compares as farther than any
// finite distance.
f32 fogGetScaledFarFogIntensitySquared(void) { return g_ScaledFarFogIntensity * g_ScaledFarFogIntensity; }

NearFogRecord *fogGetNearFogValuesP(void) { return g_NearFogValuesP; }

// ---- fog commands ----

static Gfx *fogPut(Gfx *gdl, u32 w0, u32 w1) {
    gdl->w0 = w0;
    gdl->w1 = w1;
    return gdl + 1;
}

// Fog is drawn only with a band to draw it in (the multiplier divides by it).
static bool fogDrawn(void) {
    return g_FogSkyIsEnabled == 1 && g_CurrentEnvironment.FarIntensity > g_CurrentEnvironment.DifferenceFromFarIntensity;
}

// Appends four commands when fog is drawn and none otherwise, so the caller needs space for four
// and must continue from the returned pointer.
Gfx *fogSetRenderFogColor(Gfx *gdl, s32) {
    if (!fogDrawn()) return gdl;
    const CurrentEnvironmentRecord *e = &g_CurrentEnvironment;
    const s32 mn = e->DifferenceFromFarIntensity, mx = e->FarIntensity;
    const s32 fm = 128000 / (mx - mn);
    // Shifting as unsigned avoids shifting a negative number; the cast back restores the sign for
    // the division. A band of 900..1000 gives fm = 1280 and fo = -1024.
    const s32 fo = (s32)((u32)(500 - mn) << 8) / (mx - mn);
    gdl = fogPut(gdl, 0xF8000000u, (u32)e->Red << 24 | (u32)e->Green << 16 | (u32)e->Blue << 8 | 0xFFu);
    // The offset is masked to 16 bits because the sign bits of a negative one would overwrite the
    // multiplier: -1024 goes in as FC00.
    gdl = fogPut(gdl, 0xBC000008u, (u32)fm << 16 | ((u32)fo & 0xFFFFu));
    gdl = fogPut(gdl, 0xB7000000u, 0x00010000u);
    return fogPut(gdl, 0xBA000402u, 0x00000020u);
}

// Uses the same condition as fogSetRenderFogColor, so the two pair up as long as the environment
// does not change between them.
Gfx *fogRenderClearFogMode(Gfx *gdl) {
    if (!fogDrawn()) return gdl;
    return fogPut(gdl, 0xB6000000u, 0x00010000u);
}

// ---- fog culling and prop fog ----

s32 fogPositionIsVisibleThroughFog(const coord3d *pos, f32 radius) {
    // Anything counts as visible when there is no fog or no camera to measure from.
    if (!g_FogSkyIsEnabled || !g_CurrentPlayer || !g_CurrentPlayer->worldtocamf) return 1;
    const coord3d *eye = jarnviewGetCurrentPlayersPosition();
    const Mtxf *m = camGetWorldToScreenMtxf();
    const f32 d = (pos->x - eye->x) * m->m[0][0] + (pos->y - eye->y) * m->m[0][1] + (pos->z - eye->z) * m->m[0][2];
    // The depth is that of the centre, so adding the radius keeps an object until its whole sphere
    // is past the limit: with radius 50 and limit 1000 it goes beyond 1050.
    return d <= radius + g_ScaledFarFogIntensity;
}

// Returns 2 for no fog, 1 for fog of strength colour->a, and 0 for a prop fully hidden, which
// happens only with distance fading enabled. On the first return of 2 colour is not written.
s32 fogGetPropDistColor(PropRecord *prop, rgba_f32 *colour) {
    if (!g_FogSkyIsEnabled || prop->zDepth < 0.0f) return 2;
    colour->r = g_CurrentEnvironment.Red / 255.0f;
    colour->g = g_CurrentEnvironment.Green / 255.0f;
    colour->b = g_CurrentEnvironment.Blue / 255.0f;
    const f32 s = bgGetLevelVisibilityScale(), z = prop->zDepth;
    // The lower bound on the scaled depth keeps the division away from zero; nearer props get -1,
    // which means no fog.
    f32 alpha = g_PropFogRegA > 0.0f && s * z > 0.001f ? g_PropFogRegA - g_PropFogRegB / (s * z) : -1.0f;
    if (fogSwitch(&sPropFogVorl, "QV_PROPFOG_VORL"))
        alpha = g_CurFogDetails.far_fog_dist_scaled / z + g_CurFogDetails.near_fog_dist_scaled;
    // The counter advances only while the switch is on, so the first computation after that is
    // traced.
    if (fogSwitch(&sDumpJarn, "QV_DUMP_JARN") && sPropFogCalls++ % FOG_PROPFOG_TRACE_EVERY == 0)
        printf("propfog: zdepth=%f regA=%f regB=%f alpha=%f\n", z, g_PropFogRegA, g_PropFogRegB, alpha);
    colour->a = alpha;
    if (alpha < 0.0f) return 2;
    if (alpha > 1.0f) {
        if (portDistanceFadingEnabled()) return 0;
        colour->a = 1.0f;
    }
    return 1;
}

// ---- list rewrites ----

void bgApplyDynamicCCRMLUT(Gfx *first, Gfx *end, s32 lut) {
    if (!first || lut < 0 || lut >= CCRMLUT_COUNT) return;
    const CcrmEntry *table = ptrDynamic_CC_RM_LUT[lut];
    // With end given, the range stops just before it; without it, the scan runs until a command
    // whose top byte is B8, so such a list must contain one.
    for (Gfx *c = first; end ? c < end : (c->w0 >> 24) != 0xB8u; c++) {
        // Every table rewrites only render-mode and combiner commands.
        const u32 op = c->w0 >> 24;
        if (op != 0xB9u && op != 0xBAu && op != 0xFCu) continue;
        // The search goes on after a match, so a rewritten command can match a later entry and
        // change again. The order of a table's entries therefore matters.
        for (const CcrmEntry *e = table; e->match0 != 0; e++) {
            if (c->w0 == e->match0 && c->w1 == e->match1) {
                c->w0 = e->repl0;
                c->w1 = e->repl1;
            }
        }
    }
}
