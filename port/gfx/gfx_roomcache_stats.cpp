// The room cache's statistics: the worst frame of each 300-frame period and
// the report printed at its end under QV_ROCSTATS.
#include "gfx/gfx_roomcache.h"

#include "gfx/gfx_opengl.h"
#include "gfx/gfx_sorter.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Counted up in xluEnqueue and planarGroups, and zeroed by cacheLines after printing.
uint32_t roc_stat_tri_xluret, roc_stat_xlu_planar_units;

namespace {

// The report texts spell out 300 themselves, so a new value here needs them changed as well.
#define ROC_REPORT_FRAMES 300

// Two things in one: the record of the worst frame so far, and in the p_ fields the counters as
// they stood after the previous frame. The counters run on through the period, so a frame's share
// is the present value less the p_ value.
struct RocWorst {
    uint32_t score, interp, rect, dyn, other, cap, refused, xlu_float, xlu_ret, xlu_draws, units, parts, rooms,
        tris_interp, frame;
    uint32_t p_draw[16], p_tri[16], p_dxlu, p_xluret, p_units, p_xludraws, p_parts, p_rooms;
    // False at the start and after cacheLines has zeroed the counters; the next frame then counts
    // from zero.
    bool baseline_valid;
    // run_us0 and draws0 mark where the period began in two totals that the report does not zero.
    uint64_t run_us0;
    uint32_t draws0;
};
RocWorst roc_worst;
// -1 until roc_trace first reads the environment, then 0 or 1.
int sTrace = -1;

uint32_t sumOf(const uint32_t *v, int n) {
    uint32_t s = 0;
    for (int i = 0; i < n; i++) s += v[i];
    return s;
}

void noteWorstFrame(uint32_t frame) {
    RocWorst &w = roc_worst;
    const uint32_t *draw = roc_stat_draw_origin, *tri = roc_stat_tri_origin;
    // A counter below its previous value was zeroed in between, and the unsigned subtraction would
    // wrap to a huge number. One such counter is enough to put the whole baseline back to zero.
    bool back = !w.baseline_valid || roc_stat_tri_dxlu < w.p_dxlu || roc_stat_tri_xluret < w.p_xluret ||
                dxlu_stat_units < w.p_units || draw[8] < w.p_xludraws || roc_stat_parts_replayed < w.p_parts ||
                roc_stat_replayed < w.p_rooms;
    for (int i = 0; i < 16 && !back; i++) back = draw[i] < w.p_draw[i] || tri[i] < w.p_tri[i];
    if (back) {
        memset(w.p_draw, 0, sizeof w.p_draw);
        memset(w.p_tri, 0, sizeof w.p_tri);
        w.p_dxlu = w.p_xluret = w.p_units = w.p_xludraws = w.p_parts = w.p_rooms = 0;
    }
    uint32_t d[16], t[16];
    // A counter that stood at 100 after the last frame and stands at 120 now gives this frame 20.
    for (int i = 0; i < 16; i++) d[i] = draw[i] - w.p_draw[i], t[i] = tri[i] - w.p_tri[i];
    const uint32_t xluDraws = d[8];
    const uint32_t interp = sumOf(d, 16) - xluDraws;
    const uint32_t score = interp + xluDraws;
    // Strictly greater, so the earliest of equal frames is kept and a frame without draws is not
    // recorded.
    if (score > w.score) {
        w.score = score;
        w.interp = interp;
        w.rect = d[1];
        w.dyn = d[7];
        w.other = d[0];
        w.cap = d[5];
        // Origins 2, 3, 4 and 6 are the ones the report prints as room3, part3, sigmiss and
        // walkpass.
        w.refused = d[2] + d[3] + d[4] + d[6];
        w.tris_interp = sumOf(t, 16);
        w.xlu_float = roc_stat_tri_dxlu - w.p_dxlu;
        w.xlu_ret = roc_stat_tri_xluret - w.p_xluret;
        w.units = dxlu_stat_units - w.p_units;
        w.xlu_draws = xluDraws;
        w.parts = roc_stat_parts_replayed - w.p_parts;
        w.rooms = roc_stat_replayed - w.p_rooms;
        w.frame = frame;
    }
    // Done for every frame, worst or not, so that the next difference spans one frame.
    memcpy(w.p_draw, draw, sizeof w.p_draw);
    memcpy(w.p_tri, tri, sizeof w.p_tri);
    w.p_dxlu = roc_stat_tri_dxlu;
    w.p_xluret = roc_stat_tri_xluret;
    w.p_units = dxlu_stat_units;
    w.p_xludraws = draw[8];
    w.p_parts = roc_stat_parts_replayed;
    w.p_rooms = roc_stat_replayed;
    w.baseline_valid = true;
}

// The six lines of the cache's own counters, which are then zeroed.
void cacheLines(void) {
    // Both arrays are indexed by origin: 0 to 7 carry the names printed below, and g[8] counts
    // retained translucent draws.
    const uint32_t *o = roc_stat_tri_origin, *g = roc_stat_draw_origin;
    roc_trace("roc: parts replayed %u draws %u misses %u foreign-slot refusals %u rebinds %u fallbacks: missing %u "
              "deleted %u id %u (per 300 frames)",
              roc_stat_parts_replayed, roc_stat_part_draws, roc_stat_part_misses, roc_stat_foreign_slots,
              roc_stat_rebinds, roc_stat_fb_missing, roc_stat_fb_deleted, roc_stat_fb_id);
    roc_trace("roc: part entry-state misses %u | interp tris: other %u rect %u room3 %u part3 %u sigmiss %u capture "
              "%u walkpass %u dynlist %u (per 300 frames)",
              roc_stat_part_sigmiss, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]);
    roc_trace("roc: interp draws: other %u rect %u room3 %u part3 %u sigmiss %u capture %u walkpass %u dynlist %u "
              "(per 300 frames)",
              g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]);
    roc_trace("roc: xlu deferred %u retained %u draws %u merged %u planar %u | xlu sorter passes %u units %u tests "
              "%u visits %u cut %u moves %u (per 300 frames)",
              roc_stat_tri_dxlu, roc_stat_tri_xluret, g[8], dxlu_stat_merged, roc_stat_xlu_planar_units,
              dxlu_stat_passes, dxlu_stat_units, dxlu_stat_tests, dxlu_stat_visits, dxlu_stat_cut, dxlu_stat_moves);
    const RocWorst &w = roc_worst;
    roc_trace("roc: worst frame %u: interp draws %u (rect %u dyn %u other %u capture %u refused %u) interp tris %u | "
              "xlu float tris %u retained %u units %u draws %u | parts %u rooms %u",
              w.frame, w.interp, w.rect, w.dyn, w.other, w.cap, w.refused, w.tris_interp, w.xlu_float, w.xlu_ret,
              w.units, w.xlu_draws, w.parts, w.rooms);
    // The cache size is a standing amount, not a count of the period, so it is not zeroed below.
    // It is widened before the multiplication; 262144 floats print as 1024 KB.
    roc_trace("roc: rooms replayed %u captured %u fallback %u tris %u culled %u (per 300 frames) cache %u KB",
              roc_stat_replayed, roc_stat_captured, roc_stat_fallback, roc_stat_tris, roc_stat_culled,
              (unsigned)((uint64_t)roc_total_floats * 4 / 1024));

    // The zeroing must follow the printing. It also happens with tracing off, since roc_trace
    // merely suppresses the output.
    roc_stat_parts_replayed = roc_stat_part_draws = roc_stat_part_misses = roc_stat_foreign_slots = 0;
    roc_stat_rebinds = roc_stat_fb_missing = roc_stat_fb_deleted = roc_stat_fb_id = roc_stat_part_sigmiss = 0;
    roc_stat_tri_dxlu = roc_stat_tri_xluret = roc_stat_xlu_planar_units = 0;
    dxlu_stat_merged = dxlu_stat_passes = dxlu_stat_units = dxlu_stat_tests = dxlu_stat_visits = 0;
    dxlu_stat_cut = dxlu_stat_moves = 0;
    roc_stat_replayed = roc_stat_captured = roc_stat_fallback = roc_stat_tris = roc_stat_culled = 0;
    memset(roc_stat_tri_origin, 0, sizeof roc_stat_tri_origin);
    memset(roc_stat_draw_origin, 0, sizeof roc_stat_draw_origin);
    // The next frame's deltas count from the zeroed counters.
    RocWorst &m = roc_worst;
    // run_us0 and draws0 are left alone here because roc_frame_stats still needs them for the
    // means it prints afterwards.
    m.baseline_valid = false;
    m.score = m.interp = m.rect = m.dyn = m.other = m.cap = m.refused = m.xlu_float = m.xlu_ret = m.xlu_draws =
        m.units = m.parts = m.rooms = m.tris_interp = m.frame = 0;
}

// "dl: N cmds (per 300 frames) top:" and the twelve busiest opcodes.
void commandLine(void) {
    char text[400];
    int len = snprintf(text, sizeof text, "dl: %u cmds (per 300 frames) top:", sumOf(roc_dbg_ops, 256));
    // Each round takes the largest count and zeroes it, so the next round finds the runner-up.
    // Equal counts go to the lower opcode: counts of 5, 9 and 9 at 01, 04 and b1 print in the
    // order 04, b1, 01.
    for (int item = 0; item < 12; item++) {
        int best = 0;
        for (int op = 1; op < 256; op++)
            if (roc_dbg_ops[op] > roc_dbg_ops[best]) best = op;
        if (roc_dbg_ops[best] == 0) break;
        // snprintf returns the length it wanted to write, so after a cut len is at or beyond the
        // buffer size. This test then stops further appends and keeps the size subtraction from
        // wrapping.
        if (len >= 0 && (size_t)len < sizeof text)
            len += snprintf(text + len, sizeof text - (size_t)len, " %02x=%u", best, roc_dbg_ops[best]);
        roc_dbg_ops[best] = 0;
    }
    roc_trace("%s", text);
    memset(roc_dbg_ops, 0, sizeof roc_dbg_ops);
    roc_walk_reset_for_test();
}

} // namespace

// QV_ROCSTATS is read on the first call: unset or beginning with 0 means off. Text beyond 511
// characters is cut.
void roc_trace(const char *fmt, ...) {
    if (sTrace < 0) {
        const char *e = getenv("QV_ROCSTATS");
        sTrace = e && e[0] != '0';
    }
    if (!sTrace) return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    fprintf(stderr, "qv: %s\n", line);
}

void roc_frame_stats(uint32_t frame) {
    // Comes before the report so that the reporting frame can still be the worst of its own
    // period.
    noteWorstFrame(frame);
    if (frame % ROC_REPORT_FRAMES != 0) return;
    // The zeroing is inside cacheLines, so a skipped call leaves the counters and the worst-frame
    // record standing.
    if (roc_stat_captured || roc_stat_replayed || roc_stat_fallback) cacheLines();
    commandLine();
    uint32_t draws = 0, tris = 0, buffers = 0, descs = 0;
    gfx_opengl_retained_stats(&draws, &tris, &buffers, &descs);
    if (draws || buffers)
        roc_trace("roc: gl retained draws %u tris %u (per 300 frames) | buffers %u descs %u", draws, tris, buffers,
                  descs);
    RocWorst &w = roc_worst;
    // These are integer means: 1500000 us over 300 frames prints 5000, and 299 draws print 0.
    // gfx_run adds a frame's time after this call, so the reporting frame's own time falls into
    // the next period.
    roc_trace("roc: per frame: gfx_run %u us | xlu tris %u sort %u us replay %u us draws %u | gl draws %u (300-frame "
              "means)",
              (unsigned)((g_PortGfxRunUs - w.run_us0) / ROC_REPORT_FRAMES), dxlu_stat_frame_tris / ROC_REPORT_FRAMES,
              (unsigned)(dxlu_stat_sort_us / ROC_REPORT_FRAMES), (unsigned)(dxlu_stat_replay_us / ROC_REPORT_FRAMES),
              dxlu_stat_frame_draws / ROC_REPORT_FRAMES, (g_PortGfxDraws - w.draws0) / ROC_REPORT_FRAMES);
    dxlu_stat_replay_us = dxlu_stat_sort_us = 0;
    dxlu_stat_frame_draws = dxlu_stat_frame_tris = 0;
    w.run_us0 = g_PortGfxRunUs;
    w.draws0 = g_PortGfxDraws;
}

// The marks take the present totals, which are not reset here, so the first means cover only what
// follows. Setting sTrace back to -1 lets a test change QV_ROCSTATS.
void roc_stats_reset_for_test(void) {
    roc_worst = RocWorst{};
    roc_worst.run_us0 = g_PortGfxRunUs;
    roc_worst.draws0 = g_PortGfxDraws;
    sTrace = -1;
    roc_stat_captured = roc_stat_foreign_slots = roc_stat_replayed = roc_stat_tris = roc_stat_culled =
        roc_stat_fallback = 0;
    roc_stat_parts_replayed = roc_stat_part_draws = roc_stat_part_misses = roc_stat_part_sigmiss = 0;
    roc_stat_rebinds = roc_stat_fb_missing = roc_stat_fb_deleted = roc_stat_fb_id = 0;
    roc_stat_tri_xluret = roc_stat_xlu_planar_units = roc_stat_tri_dxlu = 0;
    dxlu_stat_merged = dxlu_stat_passes = dxlu_stat_units = dxlu_stat_tests = dxlu_stat_visits = 0;
    dxlu_stat_cut = dxlu_stat_moves = 0;
    memset(roc_stat_tri_origin, 0, sizeof roc_stat_tri_origin);
    memset(roc_stat_draw_origin, 0, sizeof roc_stat_draw_origin);
    memset(roc_dbg_ops, 0, sizeof roc_dbg_ops);
    roc_walk_reset_for_test();
}
