// The sky ring: float-precise sky polygons that the level code pushes while
// it writes its display list, and that the triangle decoder reads back when
// the list's sky hint names them. 64 entries cover the frames in flight; a
// reader that finds another sequence number in the slot knows its entry is
// gone.
#include "gfx/gfx_pc.h"

#include "port_env.h"

#include <stdio.h>
#include <stdlib.h>

QvSkyEntry s_QvSkyRingBuf[QV_SKY_RING_SIZE];
int s_QvSkyPendingValid;
uint32_t s_QvSkyPendingSeq;

static uint32_t sSeqGen;
static int sRingDbg = -1; // QV_SKY_RINGDBG, read at the first push

void qv_sky_reset(void) {
    sSeqGen = 0;
    sRingDbg = -1;
    s_QvSkyPendingValid = 0;
    s_QvSkyPendingSeq = 0;
    for (QvSkyEntry &e : s_QvSkyRingBuf) e = QvSkyEntry{};
}

uint32_t qv_sky_push(int n, const float *x, const float *y, const float *s, const float *t, const float *iw,
                     const float *r, const float *g, const float *b, const float *a, float) {
    if (n != 3 && n != 4) return 0;
    sSeqGen++;
    uint32_t seq = sSeqGen & 0xFFFFu;
    QvSkyEntry *e = &s_QvSkyRingBuf[sSeqGen & (QV_SKY_RING_SIZE - 1)];
    e->seq = seq;
    e->n = n;
    for (int i = 0; i < QV_SKY_CORNERS; i++) {
        int k = i < n ? i : n - 1; // the last corner repeats
        e->x[i] = x[k];
        e->y[i] = y[k];
        e->sw[i] = s[k] * iw[k];
        e->tw[i] = t[k] * iw[k];
        e->iw[i] = iw[k] * 32767.0f;
        e->r[i] = r[k];
        e->g[i] = g[k];
        e->b[i] = b[k];
        e->a[i] = a[k];
    }
    if (sRingDbg < 0) {
        const char *v = portEnvGet("QV_SKY_RINGDBG");
        sRingDbg = v ? atoi(v) : 0;
    }
    if (sRingDbg > 2) {
        fprintf(stderr,
                "skypush seq=%u n=%d c0=(%.2f,%.2f) rgba0=(%.2f,%.2f,%.2f,%.2f) rgba1=(%.2f,%.2f,%.2f,%.2f) "
                "rgba2=(%.2f,%.2f,%.2f,%.2f)\n",
                seq, n, e->x[0], e->y[0], e->r[0], e->g[0], e->b[0], e->a[0], e->r[1], e->g[1], e->b[1], e->a[1],
                e->r[2], e->g[2], e->b[2], e->a[2]);
    }
    e->full = 1;
    return seq;
}
