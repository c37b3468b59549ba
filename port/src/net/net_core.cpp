// The net core: the current transport, the clock, the build identifier, the
// per-frame tick and the router, and the message codec every part of
// netplay writes and reads with.
#include "net/net_core.h"

#include "net/net_desync.h"
#include "net/net_lockstep.h"
#include "net/net_match.h"
#include "net/net_queue.h"
#include "net/net_session.h"
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_net.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The console clock runs at 46.875 MHz.
#define NET_CLOCK_COUNTS_PER_MS 46875.0

// Null until netCoreTransport first needs it or netCoreUseTransport sets it.
static const NetTransport *sTransport;
static NetMessageQueue sLagged; // match traffic held back by QV_NETLAG
// Shared by both message loops of the tick. Readers point straight into it, so a handler must copy
// whatever it keeps: the next message overwrites the bytes.
static u8 sRecvBuf[NET_RECV_BYTES];
static char sBuildId[NET_BUILD_ID_CHARS];
static s32 sLagRead;
static s32 sLagMs;
static double (*sClockMs)(void);
static void (*sDispatchHook)(s32 from, const u8 *data, s32 len);

// --- Codec ----------------------------------------------------------------------

void netWriterInit(NetWriter *w, u8 *buf, s32 cap) {
    w->data = buf;
    w->cap = cap;
    w->len = 0;
    w->failed = 0;
}

// A refused write leaves len alone but blocks the later ones, even those that would fit. With cap
// 4 and len 3, a U16 fails and a U8 after it is refused too, so no message goes out with a field
// missing in the middle.
s32 netWriterReserve(NetWriter *w, s32 n) {
    if (w->failed || n < 0 || w->len + n > w->cap) {
        w->failed = 1;
        return 0;
    }
    return 1;
}

void netWriteU8(NetWriter *w, u32 v) {
    if (!netWriterReserve(w, 1)) return;
    w->data[w->len++] = (u8)v;
}

// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12. Bits above the low
// 16 are dropped.
void netWriteU16(NetWriter *w, u32 v) {
    if (!netWriterReserve(w, 2)) return;
    w->data[w->len++] = (u8)v;
    w->data[w->len++] = (u8)(v >> 8);
}

void netWriteU32(NetWriter *w, u32 v) {
    if (!netWriterReserve(w, 4)) return;
    for (int i = 0; i < 4; i++)
        w->data[w->len++] = (u8)(v >> (8 * i));
}

void netWriteBytes(NetWriter *w, const void *src, s32 n) {
    if (!netWriterReserve(w, n)) return;
    if (n > 0) memcpy(w->data + w->len, src, (size_t)n);
    w->len += n;
}

void netWriteString(NetWriter *w, const char *s) {
    size_t n = s ? strlen(s) : 0;
    if (n > 255) n = 255;
    // Length byte and text are reserved together, so a length never stands without its text. A
    // 300-character string needs 256 bytes: the length 255 and the first 255 characters.
    if (!netWriterReserve(w, 1 + (s32)n)) return;
    w->data[w->len++] = (u8)n;
    if (n > 0) memcpy(w->data + w->len, s, n);
    w->len += (s32)n;
}

void netReaderInit(NetReader *r, const u8 *buf, s32 len) {
    r->data = buf;
    r->len = len < 0 ? 0 : len;
    r->pos = 0;
    r->failed = 0;
}

// Returns a pointer into the caller's buffer, not a copy. Comparing n with the bytes left, rather
// than adding it to pos, keeps a huge n from overflowing.
const u8 *netReaderTake(NetReader *r, s32 n) {
    if (r->failed || n < 0 || n > r->len - r->pos) {
        r->failed = 1;
        return nullptr;
    }
    const u8 *p = r->data + r->pos;
    r->pos += n;
    return p;
}

// A failed read gives 0, which looks like a real 0; only r->failed tells them apart. The wider
// reads behave the same.
u32 netReadU8(NetReader *r) {
    const u8 *p = netReaderTake(r, 1);
    return p ? p[0] : 0;
}

u32 netReadU16(NetReader *r) {
    const u8 *p = netReaderTake(r, 2);
    return p ? (u32)p[0] | (u32)p[1] << 8 : 0;
}

u32 netReadU32(NetReader *r) {
    const u8 *p = netReaderTake(r, 4);
    return p ? (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24 : 0;
}

void netReadBytes(NetReader *r, void *dst, s32 n) {
    const u8 *p = netReaderTake(r, n);
    // On a short read dst is zeroed, so the caller never sees leftover bytes.
    if (p && n > 0) memcpy(dst, p, (size_t)n);
    else if (n > 0) memset(dst, 0, (size_t)n);
}

void netReadString(NetReader *r, char *dst, s32 cap) {
    if (cap > 0) dst[0] = '\0';
    const s32 n = (s32)netReadU8(r);
    // Takes the whole string even when dst is smaller, so the next field starts at the right
    // place. For 40 characters and a cap of 32, 31 are kept, dst[31] is the zero and pos moves on
    // by 41 with the length byte.
    const u8 *p = netReaderTake(r, n);
    if (!p || cap <= 0) return;
    const s32 keep = n < cap - 1 ? n : cap - 1;
    memcpy(dst, p, (size_t)keep);
    dst[keep] = '\0';
}

s32 netReaderRemaining(const NetReader *r) { return r->len - r->pos; }

// --- Transports -----------------------------------------------------------------

// No web transport exists in this build; its place in the order stays.
const NetTransport *netTransportWeb(void) { return nullptr; }

static const NetTransport *defaultTransport(void) {
    const NetTransport *(*const order[])(void) = {netTransportWeb, netTransportLan, netTransportLoopback};
    for (auto factory : order) {
        const NetTransport *t = factory();
        if (t) return t;
    }
    return nullptr;
}

const NetTransport *netCoreTransport(void) {
    // A null result is not remembered as a choice; the next call tries the order again.
    if (!sTransport) sTransport = defaultTransport();
    return sTransport;
}

s32 netCoreUseTransport(const NetTransport *t) {
    if (!t || netSessionState() == NET_SESSION_LOBBY || netMatchActive()) return 0;
    // Reads sTransport directly, so no default is picked just to be left. Choosing the current
    // transport again does not make it leave.
    if (sTransport && sTransport != t) sTransport->leave();
    sTransport = t;
    netLog("transport: %s", t->name);
    return 1;
}

void netCoreSend(s32 peer, NetChannel ch, const NetWriter *w) {
    // The one check of the writer's failed flag before sending, so code that builds a message need
    // not test each write. The first byte is the message type, logged as '?' when not even that
    // was written.
    if (w->failed || w->len <= 0) {
        netLog("dropped an oversized message (type %c)", w->len > 0 && w->data ? (char)w->data[0] : '?');
        return;
    }
    const NetTransport *t = netCoreTransport();
    if (t) t->send(peer, ch, w->data, w->len);
}

// --- Clock, build, log, lag -----------------------------------------------------------

double netCoreNowMs(void) {
    if (sClockMs) return sClockMs();
    // Converted to double before dividing, which keeps fractions of a millisecond: 93750 counts
    // give 2.0, 70312.5 would be 1.5.
    return (double)osGetTime() / NET_CLOCK_COUNTS_PER_MS;
}

void netCoreFormatBuildId(char *out, s32 cap, const char *build, const char *date, const char *time) {
    snprintf(out, (size_t)cap, "%s|%s %s", build, date, time);
    for (char *p = out; *p; p++)
        if (*p == ' ') *p = '_';
}

const char *netCoreBuildId(void) {
    // Built once and kept. The date and time are those of compiling this source file, so two
    // separate compilations normally get different identifiers.
    if (!sBuildId[0]) netCoreFormatBuildId(sBuildId, sizeof sBuildId, portBuildString(), __DATE__, __TIME__);
    return sBuildId;
}

void netLog(const char *fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    portConLogf("qv: net: %s\n", line);
    fflush(stderr);
}

s32 netLagMs(void) {
    // The switch is read once, so a later change goes unseen until netCoreTestReset. Text without
    // digits leaves the delay at 0.
    if (!sLagRead) {
        sLagRead = 1;
        sLagMs = 0;
        const char *v = portEnvGet("QV_NETLAG");
        if (v && *v) {
            char *end = nullptr;
            const long n = strtol(v, &end, 10);
            if (end != v && n > 0) {
                sLagMs = n > 0x7FFFFFFF ? 0x7FFFFFFF : (s32)n;
                netLog("QV_NETLAG: holding every match message %d ms (testing)", (int)sLagMs);
            }
        }
    }
    return sLagMs;
}

// --- Tick and routing -----------------------------------------------------------------

static bool isMatchTraffic(u8 type) { return type == 'F' || type == 'I' || type == 'K' || type == 'N'; }

static void dispatch(s32 from, const u8 *data, s32 len) {
    if (len <= 0) return;
    // The hook also sees types that the switch below ignores.
    if (sDispatchHook) sDispatchHook(from, data, len);
    NetReader r;
    netReaderInit(&r, data, len);
    // Reading the type moves the reader past it, so handlers start at the first field.
    const u8 type = (u8)netReadU8(&r);
    switch (type) {
    case 'C':
    case 'L':
    case 'M':
    case 'P':
    case 'R':
    case 'S':
        netSessionOnMessage(from, type, &r);
        break;
    case 'E':
        netMatchOnEnd(from, &r);
        break;
    case 'G':
        netMatchOnMessage(from, &r);
        break;
    case 'F':
    case 'I':
    case 'N':
        netLockstepOnMessage(from, type, &r);
        break;
    case 'K':
        netDesyncOnMessage(from, &r);
        break;
    default:
        break;
    }
}

void netCoreTick(void) {
    // With the session off the tick still runs while a match is active.
    if (netSessionState() == NET_SESSION_OFF && !netMatchActive()) return;
    const NetTransport *t = netCoreTransport();
    if (!t) return;
    t->update();

    NetEvent ev;
    // Events go before messages, so a join waiting in this tick reaches the session ahead of that
    // peer's messages. The bound is tested before polling; otherwise one event would be taken and
    // lost at the limit.
    for (int i = 0; i < NET_TICK_EVENTS && t->pollEvent(&ev); i++)
        netSessionOnEvent(&ev);

    for (int i = 0; i < NET_TICK_MESSAGES; i++) {
        s32 from = 0;
        NetChannel ch = NET_CH_RELIABLE;
        const s32 n = t->recv(&from, &ch, sRecvBuf, NET_RECV_BYTES);
        // Negative means nothing is waiting and ends the loop; 0 is an empty message, skipped but
        // counted towards the bound.
        if (n < 0) break;
        if (n == 0) continue;
        // With a delay of 80, a frame message received at 1000 ms is queued for 1080. Match start,
        // match end and lobby messages are not held, so they can overtake frames that came
        // earlier.
        if (netLagMs() > 0 && isMatchTraffic(sRecvBuf[0]))
            netMessageQueuePush(&sLagged, from, ch, sRecvBuf, n, netCoreNowMs() + netLagMs());
        else
            dispatch(from, sRecvBuf, n);
    }

    for (int i = 0; i < NET_TICK_LAGGED; i++) {
        s32 from = 0;
        NetChannel ch = NET_CH_RELIABLE;
        const s32 n = netMessageQueuePop(&sLagged, netCoreNowMs(), &from, &ch, sRecvBuf, NET_RECV_BYTES);
        if (n < 0) break;
        dispatch(from, sRecvBuf, n);
    }
}

// --- Test seams -------------------------------------------------------------------------

void netCoreTestSetClock(double (*nowMs)(void)) { sClockMs = nowMs; }

s32 netCoreClockIsTest(void) { return sClockMs != nullptr; }

void netCoreTestSetDispatchHook(void (*hook)(s32 from, const u8 *data, s32 len)) { sDispatchHook = hook; }

// Forgets the transport without calling its leave(). The test clock, the dispatch hook and the
// build identifier stay as they are.
void netCoreTestReset(void) {
    sTransport = nullptr;
    sLagRead = 0;
    sLagMs = 0;
    netMessageQueueClear(&sLagged);
}
