// The sorter's order repairs after the key sort: the plane pass, which moves
// a unit ahead of a farther-keyed one it must be drawn before, and the
// batching pass, which joins runs of one state where no overlap forbids it.
#include "gfx/gfx_sorter.h"

#include "port_mem.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#define DXLU_PARTNER_SCOPES 64
// The batching pass looks back at most this many runs, and compares the
// triangles of two runs one by one only while their counts' product is at
// most DXLU_BATCH_PAIRS.
#define DXLU_BATCH_LOOKBACK 24
#define DXLU_BATCH_PAIRS 96

static bool dxlu_unit_moved[DXLU_MAX_TRIS];
static bool dxlu_has_partner[DXLU_MAX_TRIS];
static float dxlu_sufmax[DXLU_MAX_TRIS + 1];

static bool boxesDisjoint(const float a[4], const float b[4]) {
    return b[0] > a[1] || a[0] > b[1] || b[2] > a[3] || a[2] > b[3];
}

// --- Predicates -----------------------------------------------------------------------------------

bool gfx_dxlu_authored_pair(const DXluUnit *a, const DXluUnit *b) {
    if (gfx_dxlu_switches().noScope || a->scope == 0) return false;
    return a->scope == b->scope && ((a->mode == DXLU_MODE_SURFACE) != (b->mode == DXLU_MODE_SURFACE)) &&
           a->mode != DXLU_MODE_LAST && b->mode != DXLU_MODE_LAST;
}

bool gfx_dxlu_unit_on_side(const DXluUnit *u, const float n[3], float d, int side) {
    const DXluTri *tris = dxlu_tris + u->first;
    for (uint32_t i = 0; i < u->count; i++)
        for (int k = 0; k < 3; k++) {
            const float *p = tris[i].e + 3 * k;
            float f = n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + d;
            if (side > 0 ? f < -1.0f : f > 1.0f) return false;
        }
    return true;
}

bool gfx_dxlu_can_precede(const DXluUnit *a, const DXluUnit *b) {
    if (boxesDisjoint(a->bb, b->bb)) return true;
    if (gfx_dxlu_authored_pair(a, b)) {
        const DXluUnit *surface = a->mode == DXLU_MODE_SURFACE ? a : b;
        if (!surface->plane_ok) return a->first < b->first;
    }
    if (b->plane_ok && gfx_dxlu_unit_on_side(a, b->n, b->d, -1)) return true;
    if (a->plane_ok) return gfx_dxlu_unit_on_side(b, a->n, a->d, +1);
    return false;
}

// --- Plane pass ---------------------------------------------------------------------------------------

// A unit has a partner when its scope also holds a unit of the other kind
// (a surface against anything else): only then may it be an authored pair.
static void findPartners(uint32_t n) {
    struct ScopeCount {
        uint32_t scope, surfaces, others;
    } scopes[DXLU_PARTNER_SCOPES];
    uint32_t nscopes = 0;
    bool overflow = false;
    for (uint32_t p = 0; p < n && !overflow; p++) {
        const DXluUnit &u = dxlu_units[dxlu_unit_order[p]];
        if (u.scope == 0 || u.mode == DXLU_MODE_LAST) continue;
        uint32_t s = 0;
        while (s < nscopes && scopes[s].scope != u.scope) s++;
        if (s == nscopes) {
            if (nscopes == DXLU_PARTNER_SCOPES) {
                overflow = true;
                break;
            }
            scopes[nscopes++] = ScopeCount{u.scope, 0, 0};
        }
        (u.mode == DXLU_MODE_SURFACE ? scopes[s].surfaces : scopes[s].others)++;
    }
    for (uint32_t p = 0; p < n; p++) {
        uint32_t ui = dxlu_unit_order[p];
        const DXluUnit &u = dxlu_units[ui];
        bool partner = false;
        if (u.scope != 0 && u.mode != DXLU_MODE_LAST) {
            // Too many scopes to count: every scoped unit may have one.
            partner = overflow;
            for (uint32_t s = 0; s < nscopes && !overflow; s++)
                if (scopes[s].scope == u.scope)
                    partner = u.mode == DXLU_MODE_SURFACE ? scopes[s].others > 0 : scopes[s].surfaces > 0;
        }
        dxlu_has_partner[ui] = partner;
    }
}

static void suffixMax(uint32_t from, uint32_t n) {
    dxlu_sufmax[n] = -1e30f;
    for (uint32_t p = n; p-- > from;)
        dxlu_sufmax[p] = std::max(dxlu_units[dxlu_unit_order[p]].maxd, dxlu_sufmax[p + 1]);
}

static bool passedOver(const DXluUnit &u) { return u.mode == DXLU_MODE_LAST || u.key >= DXLU_PIN_KEY; }

void gfx_dxlu_plane_pass(uint32_t n) {
    if (n < 2) return;
    uint64_t t0 = portProfNow();
    uint32_t budget = gfx_kvex_xlu_visits_max > 0 ? (uint32_t)gfx_kvex_xlu_visits_max : 0;
    uint32_t tests = 0, visits = 0, moves = 0;
    bool cut = false;
    memset(dxlu_unit_moved, 0, n * sizeof dxlu_unit_moved[0]);
    findPartners(n);
    suffixMax(0, n);

    for (uint32_t p = 0; p + 1 < n && !cut; p++) {
        uint32_t ai = dxlu_unit_order[p];
        if (passedOver(dxlu_units[ai])) continue;
        for (uint32_t j = p + 1; j < n; j++) {
            const DXluUnit &A = dxlu_units[ai];
            // Every unit from j on lies wholly nearer than A begins.
            if (!dxlu_has_partner[ai] && A.mind >= dxlu_sufmax[j]) break;
            if (budget && ++visits > budget) {
                cut = true;
                break;
            }
            uint32_t bi = dxlu_unit_order[j];
            const DXluUnit &B = dxlu_units[bi];
            if (passedOver(B)) continue;
            if (!gfx_dxlu_authored_pair(&A, &B) && (A.mind >= B.maxd || B.mind >= A.maxd)) continue;
            tests++;
            if (gfx_dxlu_can_precede(&A, &B) || dxlu_unit_moved[bi]) continue;
            if (!gfx_dxlu_can_precede(&B, &A)) continue;
            // B must draw first: it takes position p, the units between keep
            // their order behind it, and the scan starts again with B.
            memmove(dxlu_unit_order + p + 1, dxlu_unit_order + p, (j - p) * sizeof dxlu_unit_order[0]);
            dxlu_unit_order[p] = bi;
            dxlu_unit_moved[bi] = true;
            moves++;
            suffixMax(p, n);
            ai = bi;
            j = p; // the loop's step makes it p + 1
        }
    }

    dxlu_stat_passes++;
    dxlu_stat_units += n;
    dxlu_stat_tests += tests;
    dxlu_stat_visits += visits;
    dxlu_stat_moves += moves;
    if (cut) dxlu_stat_cut++;
    if (gfx_dxlu_switches().groupLog)
        fprintf(stderr, "dxluplane task=%u units=%u tests=%u moves=%u us=%ld\n", num_dls, n, tests, moves,
                (long)(portProfNow() - t0));
}

// --- Batching pass -------------------------------------------------------------------------------------

typedef struct DXluRun {
    uint32_t start, count, state;
    int32_t ret;
    float bb[4];
    bool ok;
} DXluRun;

static DXluRun sRuns[DXLU_MAX_TRIS];
static uint32_t sRunOrder[DXLU_MAX_TRIS];
static uint32_t sBatchOut[DXLU_MAX_TRIS];

static uint32_t splitRuns(uint32_t ntris) {
    uint32_t nruns = 0;
    for (uint32_t i = 0; i < ntris;) {
        const DXluTri &t0 = dxlu_tris[dxlu_sort_idx[i]];
        DXluRun &r = sRuns[nruns++];
        r = DXluRun{i, 0, t0.state, t0.ret, {1e30f, -1e30f, 1e30f, -1e30f}, true};
        for (; i < ntris; i++) {
            const DXluTri &t = dxlu_tris[dxlu_sort_idx[i]];
            if (t.state != r.state || t.ret != r.ret) break;
            r.count++;
            r.ok = r.ok && t.eye_ok;
            r.bb[0] = std::min(r.bb[0], t.bb[0]), r.bb[1] = std::max(r.bb[1], t.bb[1]);
            r.bb[2] = std::min(r.bb[2], t.bb[2]), r.bb[3] = std::max(r.bb[3], t.bb[3]);
        }
    }
    return nruns;
}

// Run i may be drawn before run j without changing any pixel's result:
// nothing of one lies over the other on screen.
static bool runsApart(const DXluRun &a, const DXluRun &b) {
    if (boxesDisjoint(a.bb, b.bb)) return true;
    if (a.count * b.count > DXLU_BATCH_PAIRS) return false;
    for (uint32_t x = 0; x < a.count; x++)
        for (uint32_t y = 0; y < b.count; y++)
            if (!boxesDisjoint(dxlu_tris[dxlu_sort_idx[a.start + x]].bb, dxlu_tris[dxlu_sort_idx[b.start + y]].bb))
                return false;
    return true;
}

void gfx_dxlu_batch_pass(uint32_t ntris) {
    uint32_t nruns = splitRuns(ntris);
    uint32_t placed = 0, merged = 0;
    for (uint32_t i = 0; i < nruns; i++) {
        const DXluRun &r = sRuns[i];
        uint32_t at = placed; // where it goes: the end unless a partner run is found
        for (uint32_t back = 0; r.ok && back < placed && back < DXLU_BATCH_LOOKBACK; back++) {
            uint32_t pos = placed - 1 - back;
            const DXluRun &o = sRuns[sRunOrder[pos]];
            if (o.state == r.state && o.ret == r.ret) {
                at = pos + 1;
                merged++;
                break;
            }
            if (!o.ok || !runsApart(r, o)) break;
        }
        memmove(sRunOrder + at + 1, sRunOrder + at, (placed - at) * sizeof sRunOrder[0]);
        sRunOrder[at] = i;
        placed++;
    }
    uint32_t n = 0;
    for (uint32_t k = 0; k < placed; k++) {
        const DXluRun &r = sRuns[sRunOrder[k]];
        memcpy(sBatchOut + n, dxlu_sort_idx + r.start, r.count * sizeof sBatchOut[0]);
        n += r.count;
    }
    memcpy(dxlu_sort_idx, sBatchOut, n * sizeof dxlu_sort_idx[0]);
    dxlu_stat_merged += merged;
}
