// Diagnostic lines of the triangle stage: far-plane triangles, a probe box
// in normalised device space, coverage-alpha modes, a texture trace and the
// decal trace. Each switch is read once; the stage calls in here only when
// one of them is set, so none costs anything when all are off.
#include "gfx/gfx_stages.h"

#include "gfx/gfx_cc.h"
#include "gfx/gfx_dl.h"

#include "port_env.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Prints selected facts about triangles to stderr, steered by environment switches and kept short
// by tables of what was already seen. The triangle stage calls gfx_tri_diag_kept once a triangle
// has passed rejection and culling, and gfx_tri_diag_selected after its render state is chosen, so
// only the second can report options and decal pull. Switches, tables and counters share the
// single object d, which gfx_tri_diag_read must fill before either call. The code only reads the
// render state and never changes what is drawn.
bool gfx_tri_diag_on;

#define FAR_COMBOS_MAX 32
#define PROBE_PAIRS_MAX 64
#define LIGHT_MODES_MAX 64
#define LIGHT_TRIS_MAX 40
#define TEXTRACE_MAX 24
#define DEC_BOXES_MAX 256

namespace {

// The values that make one far-plane line distinct; a triangle that repeats all five prints
// nothing.
struct FarCombo {
    uint32_t fogcol, omode_l;
    int16_t fogmul, fogoff;
    bool geomfog;
};

// The probe reports a texture once per mode word, so the same texture drawn under two modes gives
// two lines.
struct ProbePair {
    const void *tex;
    uint32_t omode_l;
};

struct LightMode {
    uint64_t cc;
    uint32_t omode_l;
};

struct Box {
    float x0, x1, y0, y1;
};

// Holds parsed switches first, then the memory of what was printed. The tables are plain arrays
// with fixed limits, so tracing allocates nothing here and stops reporting new entries when a
// table is full.
struct Diag {
    bool read;
    bool far, probe, light, decTrace;
    Box probeBox;
    long probeFrom;
    bool probeLoose;
    float probeWmax;
    // Points at the environment text itself and is not a copy, so that text must stay valid while
    // tracing is on.
    const char *traceAddr;
    long traceNum;
    bool traceNumSet;
    long decFrame;

    FarCombo farSeen[FAR_COMBOS_MAX];
    int farCount;
    ProbePair probeSeen[PROBE_PAIRS_MAX];
    int probeCount;
    LightMode lightSeen[LIGHT_MODES_MAX];
    int lightCount, lightTris;
    int traceCount;
    Box decBoxes[DEC_BOXES_MAX];
    int decCount;
    long decBoxFrame; // the frame the stored boxes belong to
};

Diag d;

} // namespace

// Runs once until gfx_tri_diag_forget is called. Assigning a fresh Diag also empties the tables
// and counters, so after a forget each line may be printed again.
void gfx_tri_diag_read(void) {
    if (d.read) return;
    d = Diag{};
    d.read = true;
    d.far = portEnvGet("QV_FARDBG") != nullptr;
    const char *p = portEnvGet("QV_NDCPROBE");
    if (p) {
        Box &b = d.probeBox;
        // All four numbers must parse. With "0,0.5,0" sscanf returns 3, a message is printed and
        // the probe stays off, though its other settings are still read.
        if (sscanf(p, "%f,%f,%f,%f", &b.x0, &b.x1, &b.y0, &b.y1) == 4) {
            d.probe = true;
        } else {
            fprintf(stderr, "ndcprobe: QV_NDCPROBE=%s is not x0,x1,y0,y1; probe off\n", p);
        }
        const char *from = portEnvGet("QV_NDCPROBE_FROM");
        d.probeFrom = from ? atol(from) : 0;
        d.probeLoose = portEnvGet("QV_NDCPROBE_LOOSE") != nullptr;
        const char *wmax = portEnvGet("QV_NDCPROBE_WMAX");
        // Zero means no limit on w, as probeLine applies the limit only when it is positive.
        d.probeWmax = wmax ? (float)atof(wmax) : 0.0f;
    }
    d.light = portEnvGet("QV_LIGHTDBG") != nullptr;
    const char *ta = portEnvGet("QV_TRACE_TEXADDR");
    d.traceAddr = ta && ta[0] ? ta : nullptr;
    const char *tn = portEnvGet("QV_TRACE_TEXNUM");
    d.traceNumSet = tn && tn[0];
    d.traceNum = d.traceNumSet ? atol(tn) : 0;
    const char *dt = portEnvGet("QV_DEC_TRACE");
    d.decTrace = dt && dt[0];
    d.decFrame = d.decTrace ? atol(dt) : 0;
    // Frame numbers start from zero, so -1 marks that no decal boxes have been stored yet.
    d.decBoxFrame = -1;
    // The one flag tested per triangle. A new switch must be added to this expression, or its
    // lines are never reached when it is set alone.
    gfx_tri_diag_on = d.far || d.probe || d.light || d.traceAddr || d.traceNumSet || d.decTrace;
}

// Only the read mark and the stage's flag are cleared; the tables stay as they are until the next
// read replaces them.
void gfx_tri_diag_forget(void) {
    d.read = false;
    gfx_tri_diag_on = false;
}

// The slot-0 texture: where its texels were loaded from, and its tile.
static const TextureTile &slot0Tile(void) { return rdp.texture_tile[rdp.first_tile_index & (GFX_TILES - 1)]; }
// Goes from the tile to its texture memory word and from there to the recorded load address. The
// masks keep both indices inside their tables, which holds only while the two sizes are powers of
// two.
static const void *slot0Addr(void) {
    return rdp.loaded_texture[slot0Tile().tmem & (GFX_TMEM_WORDS - 1)].addr;
}

// Red ends up in the top byte, so 0x12, 0x34, 0x56, 0x78 prints as 12345678 and reads in r, g, b,
// a order.
static uint32_t packRgba(const RGBA &c) {
    return (uint32_t)c.r << 24 | (uint32_t)c.g << 16 | (uint32_t)c.b << 8 | c.a;
}

// A w of zero returns the undivided coordinate, so a trace line shows a finite number instead of
// infinity.
static float ndcX(const LoadedVertex *v) { return v->w != 0.0f ? v->x / v->w : v->x; }
static float ndcY(const LoadedVertex *v) { return v->w != 0.0f ? v->y / v->w : v->y; }

// The triangle's box in normalised device space; unbounded as soon as a
// vertex is at or behind the eye.
static Box ndcBox(const LoadedVertex *const v[3]) {
    // Starts inside out, so the first vertex replaces all four limits whatever its position.
    Box b = {1e30f, -1e30f, 1e30f, -1e30f};
    for (int i = 0; i < 3; i++) {
        if (!(v[i]->w > 1e-6f)) return Box{-1e30f, 1e30f, -1e30f, 1e30f};
        float x = v[i]->x / v[i]->w, y = v[i]->y / v[i]->w;
        b.x0 = x < b.x0 ? x : b.x0;
        b.x1 = x > b.x1 ? x : b.x1;
        b.y0 = y < b.y0 ? y : b.y0;
        b.y1 = y > b.y1 ? y : b.y1;
    }
    return b;
}

// Boxes that only touch count as overlapping: 0 to 0.5 and 0.5 to 1 meet at 0.5.
static bool overlaps(const Box &a, const Box &b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1; }

static void farLine(const LoadedVertex *const v[3]) {
    // Every vertex must lie beyond the far plane, which is z > w; one nearer vertex ends the
    // check. The lower limit on w also protects the z / w divisions in the print below.
    for (int i = 0; i < 3; i++)
        if (!(v[i]->w > 0.001f && v[i]->z > v[i]->w)) return;
    FarCombo c{packRgba(rdp.fog_color), rdp.other_mode_l, rsp.fog_mul, rsp.fog_offset,
               (rsp.geometry_mode & G_FOG) != 0};
    for (int i = 0; i < d.farCount; i++) {
        const FarCombo &s = d.farSeen[i];
        if (s.fogcol == c.fogcol && s.omode_l == c.omode_l && s.fogmul == c.fogmul && s.fogoff == c.fogoff &&
            s.geomfog == c.geomfog)
            return;
    }
    // Checked after the search, so a full table silences new combinations only; known ones have
    // already returned.
    if (d.farCount >= FAR_COMBOS_MAX) return;
    d.farSeen[d.farCount++] = c;
    const RGBA &f = rdp.fog_color;
    fprintf(stderr,
            "fardbg: omode_l=%08x omode_h=%08x geomfog=%d fogmul=%d fogoff=%d fogcol=(%d,%d,%d,%d) cc=%016llx "
            "zw=(%.3f,%.3f,%.3f) va=(%d,%d,%d) ndc=(%.2f,%.2f)(%.2f,%.2f)(%.2f,%.2f)\n",
            rdp.other_mode_l, rdp.other_mode_h, c.geomfog ? 1 : 0, rsp.fog_mul, rsp.fog_offset, f.r, f.g, f.b, f.a,
            (unsigned long long)rdp.combine_mode, v[0]->z / v[0]->w, v[1]->z / v[1]->w, v[2]->z / v[2]->w,
            v[0]->color.a, v[1]->color.a, v[2]->color.a, ndcX(v[0]), ndcY(v[0]), ndcX(v[1]), ndcY(v[1]), ndcX(v[2]),
            ndcY(v[2]));
}

static void probeLine(const LoadedVertex *const v[3]) {
    if ((long)num_dls < d.probeFrom) return;
    float wmax = 0.0f;
    for (int i = 0; i < 3; i++) {
        // A single vertex at or very near the eye drops the triangle, so the box below is always a
        // real one and the printed divisions are sound.
        if (!(v[i]->w > 0.001f)) return;
        wmax = v[i]->w > wmax ? v[i]->w : wmax;
    }
    if (d.probeWmax > 0.0f && wmax > d.probeWmax) return;
    Box b = ndcBox(v);
    const Box &p = d.probeBox;
    // The normal probe wants the whole triangle inside the box, the loose one any overlap of
    // bounds. With a probe of 0 to 0.5 on both axes, a triangle spanning 0.4 to 0.6 is reported
    // only by the loose one. Bounds may overlap even where the triangle itself misses the box.
    bool in = d.probeLoose ? overlaps(b, p) : (b.x0 >= p.x0 && b.x1 <= p.x1 && b.y0 >= p.y0 && b.y1 <= p.y1);
    if (!in) return;
    const void *tex = slot0Addr();
    for (int i = 0; i < d.probeCount; i++)
        if (d.probeSeen[i].tex == tex && d.probeSeen[i].omode_l == rdp.other_mode_l) return;
    if (d.probeCount >= PROBE_PAIRS_MAX) return;
    d.probeSeen[d.probeCount++] = ProbePair{tex, rdp.other_mode_l};
    const TextureTile &tt = slot0Tile();
    const RGBA &c = v[0]->color;
    fprintf(stderr,
            "ndcprobe: omode_l=%08x omode_h=%08x cc=%016llx geom=%08x tex=%p fmt=%d siz=%d tlut=%d "
            "w=(%.1f %.1f %.1f) z/w=(%.3f %.3f %.3f) ndc=(%.3f,%.3f)(%.3f,%.3f)(%.3f,%.3f) rgba0=%02x%02x%02x%02x\n",
            rdp.other_mode_l, rdp.other_mode_h, (unsigned long long)rdp.combine_mode, rsp.geometry_mode, tex, tt.fmt,
            tt.siz, (int)((rdp.other_mode_h >> 14) & 3u), v[0]->w, v[1]->w, v[2]->w, v[0]->z / v[0]->w,
            v[1]->z / v[1]->w, v[2]->z / v[2]->w, ndcX(v[0]), ndcY(v[0]), ndcX(v[1]), ndcY(v[1]), ndcX(v[2]),
            ndcY(v[2]), c.r, c.g, c.b, c.a);
}

// Called before the selection is made, so both lines take their values straight from rdp and rsp.
void gfx_tri_diag_kept(const LoadedVertex *const v[3]) {
    if (d.far) farLine(v);
    if (d.probe) probeLine(v);
}

// The modes and vertex colours shared by the trace lines.
static void modesAndColours(const GfxTriSel *s, const LoadedVertex *const v[3]) {
    fprintf(stderr, " omode_l=%08x omode_h=%08x cc=%016llx prim=%08x env=%08x geom=%08x opt=%08llx c=", rdp.other_mode_l,
            rdp.other_mode_h, (unsigned long long)rdp.combine_mode, packRgba(rdp.prim_color),
            packRgba(rdp.env_color), rsp.geometry_mode, (unsigned long long)s->options);
    for (int i = 0; i < 3; i++) fprintf(stderr, "%s%08x", i ? "/" : "", packRgba(v[i]->color));
    fputc('\n', stderr);
}

static void lightLines(const GfxTriSel *s, const LoadedVertex *const v[3]) {
    // Mode lines and triangle lines are separate: this part reports each pair of combiner and mode
    // word once, and the part below runs whether or not the bit is set.
    if (rdp.other_mode_l & 0x2000u) {
        bool seen = false;
        for (int i = 0; i < d.lightCount && !seen; i++)
            seen = d.lightSeen[i].cc == rdp.combine_mode && d.lightSeen[i].omode_l == rdp.other_mode_l;
        if (!seen && d.lightCount < LIGHT_MODES_MAX) {
            d.lightSeen[d.lightCount++] = LightMode{rdp.combine_mode, rdp.other_mode_l};
            const TextureTile &tt = slot0Tile();
            // The combiner may be null here, in which case 0 is printed.
            int amux = s->comb ? s->comb->shader_input_mapping[1][0] : 0;
            fprintf(stderr,
                    "lightdbg: cvgsel-mode omode_l=%08x omode_h=%08x cc=%016llx amux=%d geom=%08x tile0fmt=%d siz=%d "
                    "-> %s frame=%u ndc=(%.2f,%.2f) c1a=%02x\n",
                    rdp.other_mode_l, rdp.other_mode_h, (unsigned long long)rdp.combine_mode, amux,
                    rsp.geometry_mode, tt.fmt, tt.siz, (s->options & CC_OPT_ALPHA_CVG_SEL) ? "cvgsel" : "plain",
                    num_dls, ndcX(v[0]), ndcY(v[0]), v[0]->color.a);
        }
    }
    if (d.lightTris >= LIGHT_TRIS_MAX) return;
    // One vertex with an alpha of exactly 63 is enough to report the triangle; the 40 allowed
    // lines are spent on such triangles only.
    if (v[0]->color.a != 63 && v[1]->color.a != 63 && v[2]->color.a != 63) return;
    d.lightTris++;
    fputs("lightdbg: tri", stderr);
    modesAndColours(s, v);
}

static void textureTraceLine(const GfxTriSel *s, const LoadedVertex *const v[3]) {
    if (d.traceCount >= TEXTRACE_MAX) return;
    const void *tex = slot0Addr();
    char addr[24];
    // Lowercase hexadecimal padded to at least eight digits, since the match below is a plain
    // substring search. "1a40" finds 801a4000, while "1A40" does not.
    snprintf(addr, sizeof addr, "%08lx", (unsigned long)(uintptr_t)tex);
    int num = qv_texnum_of(tex);
    // Either switch alone can match. A negative texture number never does, even if the same
    // negative number was asked for.
    bool match = (d.traceAddr && strstr(addr, d.traceAddr)) || (d.traceNumSet && num >= 0 && num == d.traceNum);
    if (!match) return;
    // Counted after the match, so other textures do not use up the 24 lines.
    d.traceCount++;
    fprintf(stderr, "textrace: addr=%s num=%d", addr, num);
    modesAndColours(s, v);
}

static void decVertices(const LoadedVertex *const v[3]) {
    for (int i = 0; i < 3; i++) {
        float z = v[i]->w != 0.0f ? v[i]->z / v[i]->w : v[i]->z;
        fprintf(stderr, " [%.4f,%.4f z=%.7f w=%.2f]", ndcX(v[i]), ndcY(v[i]), z, v[i]->w);
    }
    fputc('\n', stderr);
}

// Works over two frames. In the chosen frame it prints each decal and stores its box; in the next
// it prints opaque, depth-writing triangles whose bounds overlap a stored box. Waiting a frame
// lets a surface be found even if it is submitted before its decal.
static void decTraceLines(const GfxTriSel *s, const LoadedVertex *const v[3]) {
    long frame = (long)num_dls;
    if (frame == d.decFrame && s->zmode == 0xC00u && s->depth_test && s->depth_compare) {
        const float(*P)[4] = rsp.P_matrix;
        fprintf(stderr, "dectrace f%ld DEC om_l=%08x pull=%d b=%g gm=%08x P=[", frame, rdp.other_mode_l,
                s->dec_pull ? 1 : 0, s->dec_pull_b, rsp.geometry_mode);
        for (int r = 0; r < 4; r++)
            fprintf(stderr, "%s%g %g %g %g", r ? " | " : "", P[r][0], P[r][1], P[r][2], P[r][3]);
        fputc(']', stderr);
        decVertices(v);
        // The first decal of the frame empties the list, so boxes from different frames are never
        // mixed.
        if (d.decBoxFrame != frame) {
            d.decBoxFrame = frame;
            d.decCount = 0;
        }
        // Past 256 boxes decals are still printed, but the next frame cannot match surfaces
        // against them. A decal reaching behind the eye stores an unbounded box, which overlaps
        // everything.
        if (d.decCount < DEC_BOXES_MAX) d.decBoxes[d.decCount++] = ndcBox(v);
    } else if (frame == d.decFrame + 1 && d.decBoxFrame == d.decFrame && s->zmode == 0 && s->depth_update) {
        // Reached only in the frame right after the stored one. The number after bb is the first
        // box that overlaps, and the return there keeps a surface under several decals to one
        // line.
        Box b = ndcBox(v);
        for (int i = 0; i < d.decCount; i++) {
            if (!overlaps(b, d.decBoxes[i])) continue;
            fprintf(stderr, "dectrace f%ld OPA(bb%d) om_l=%08x", frame, i, rdp.other_mode_l);
            decVertices(v);
            return;
        }
    }
}

// The selection must belong to this very triangle, as the lines print its options, depth settings
// and pull next to the vertices.
void gfx_tri_diag_selected(const GfxTriSel *s, const LoadedVertex *const v[3]) {
    if (d.light) lightLines(s, v);
    if (d.traceAddr || d.traceNumSet) textureTraceLine(s, v);
    if (d.decTrace) decTraceLines(s, v);
}
