// The console-pad USB adapter: the console's own controllers plugged into a
// raphnet adapter, read through its vendor feature reports so that each
// channel gives the console's exact button word and stick bytes, and a
// Rumble Vek in the controller can be driven.
//
// A poller thread owns all adapter I/O once it runs and publishes each
// channel's latest sample in one 32-bit word; the game's reads take that
// word and never wait for the device. The words the two threads share are
// atomics: the cache word (release by the poller, acquire by the reader),
// and the active flag, request time, wanted motor state, stop flag, open
// and lost state, which the main thread reads without a lock.
#include "pad_internal.h"
#include "raphnet_internal.h"

#include "port_console.h"
#include "port_input.h"

#include <hidapi.h>
#include <SDL.h>

#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Reads two controller channels through HID feature reports, drives their rumble and keeps the
// device connected. portRaphnetPoll stamps a channel as wanted, does its first read itself and
// then starts the poller; from there raphnetPollPass refreshes the cache words and carries out
// motor requests. Both paths go through raphnetExchange, which counts failures and reconnects.
// When no thread is used, the same hardware functions run on the caller instead. The plain device
// statics have no lock, so once the thread runs only the poller may touch them. Read results are 1
// for a pad, 0 for an empty channel and -1 for an error.
#define RN_VENDOR 0x289B
#define RN_REPORT_FULL 63  // firmware 3.4 and later
#define RN_REPORT_OLD 40
#define RN_REPORT_MAX 64
#define RN_ECHO_TRIES 64
#define RN_FAILS_LOST 20
#define RN_RETRY_MS 1000
#define RN_HOT_MS 2000
#define RN_IDLE_POLL_MS 249  // a channel nobody asks for is polled when its sample is older
// Both this gap and RN_IDLE_POLL_MS are tested with a strict before(), so 99 and 249 give minimum
// spacings of 100 ms and 250 ms.
#define RN_RUMBLE_GAP_MS 99
#define RN_NOVEK_MS 3000
#define RN_RATE_MS 10000
#define RN_STOP_WAIT_MS 2000
#define RN_CHANNELS 2

#define RN_CMD_RAW 0x80
#define RN_CMD_SUSPEND 0x03
#define RN_SI_READ 0x01
#define RN_SI_WRITE 0x03
// Counts the bytes after the length field of a write: one command byte, two address bytes and 32
// data bytes, 1 + 2 + 32 = 35 = 0x23.
#define RN_SI_WRITE_LEN 0x23
#define RN_VEK_BYTES 32
#define RN_BLOCK_VEK_INIT 0x400
#define RN_BLOCK_VEK_MOTOR 0x600
#define RN_VEK_INIT_FILL 0x80

// Cache word: the console button word with its status in bits 6 and 7 of the
// low byte (which the controller never sets), stick x and y above it.
#define RN_CACHE_PAD 0x40u
#define RN_CACHE_ERROR 0x80u
#define RN_BUTTON_MASK 0xFF3Fu

// --- Transport --------------------------------------------------------------------------

static int hidEnumerate(char (*paths)[RAPHNET_PATH_MAX], int max) {
    static bool sInit;
    // A failed hid_init leaves the flag false, so the next enumeration tries it again.
    if (!sInit) sInit = hid_init() == 0;
    if (!sInit) return 0;
    // Listing the vendor's interfaces stands in for the path test on "vid_289b".
    hid_device_info *list = hid_enumerate(RN_VENDOR, 0);
    int n = 0;
    for (hid_device_info *d = list; d && n < max; d = d->next) {
        if (!d->path) continue;
        snprintf(paths[n++], RAPHNET_PATH_MAX, "%s", d->path);
    }
    hid_free_enumeration(list);
    return n;
}
static void *hidOpen(const char *path) { return hid_open_path(path); }
static void hidClose(void *dev) { hid_close((hid_device *)dev); }
static int hidSetFeature(void *dev, const u8 *buf, int len) {
    return hid_send_feature_report((hid_device *)dev, buf, (size_t)len);
}
static int hidGetFeature(void *dev, u8 *buf, int len) {
    return hid_get_feature_report((hid_device *)dev, buf, (size_t)len);
}
static u64 monoMicros(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u64)ts.tv_sec * 1000000u + (u64)ts.tv_nsec / 1000u;
}
// The cut to 32 bits wraps after about 49.7 days, so tick values must be compared with before()
// and not with a plain less-than.
static u32 monoTicks(void) { return (u32)(monoMicros() / 1000u); }
static void monoSleep(u32 ms) {
    timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
}

static const RaphnetHidOps sHidapiOps = {hidEnumerate, hidOpen, hidClose, hidSetFeature, hidGetFeature,
                                         monoTicks,    monoMicros, monoSleep};
const RaphnetHidOps *raphnetHidapiOps(void) { return &sHidapiOps; }
static const RaphnetHidOps *sOps = &sHidapiOps;

// Wrap-safe order of two tick values less than 2^31 ms apart. With a = 0xFFFFFFF0 and b = 0x10 the
// difference is 0xFFFFFFE0, negative as s32, so a counts as earlier although it is the larger
// number.
static inline bool before(u32 a, u32 b) { return (s32)(a - b) < 0; }

// --- State ------------------------------------------------------------------------------

// Device (poller thread once it runs; the main thread reads s_DevOpen and s_Lost).
static void *s_Dev;
static std::atomic<bool> s_DevOpen;
static std::atomic<bool> s_Lost;
// Payload size without the report id, so transfers are one byte longer. raphnetProbe leaves the
// size that got an answer here for all later exchanges.
static int s_ReportSize = RN_REPORT_FULL;
static const char s_DevName[64] = "raphnet adapter";
static bool s_Tried, s_Suspended;
static int s_Fails;
// s_NextTry is shared by raphnetOpenRetry and raphnetExchange, so the two reconnect paths together
// keep to one attempt per RN_RETRY_MS.
static u32 s_NextTry, s_OpenRetries;
static int s_Dbg = -1;
static s32 s_ProbeMode, s_ResumeArmed, s_StopArmed;
static bool s_ShortReplyLogged;

// Statistics.
static u64 s_ExchUs, s_ExchMaxUs;
static u32 s_ExchN, s_ConfirmN, s_RumbleWrites;
std::atomic<uint32_t> g_PortRaphnetPolls;

// Per channel: shared with the main thread.
static std::atomic<u32> s_Cache[RN_CHANNELS];
static std::atomic<u8> s_ChanActive[RN_CHANNELS];
static std::atomic<u32> s_ChanAskMs[RN_CHANNELS];
static std::atomic<s32> s_RumbleWant[RN_CHANNELS];
// Per channel: the thread that does the I/O only.
static u8 s_HwPresent[RN_CHANNELS];
static struct {
    s8 last;  // motor state last written, -1 after a failed write
    // armed means the init block was accepted. unsure means a motor write failed and the motor may
    // still be running, so a later stop has to be sent for real.
    u8 armed, unsure, fails;
} s_Rumble[RN_CHANNELS] = {{-1, 0, 0, 0}, {-1, 0, 0, 0}};
static u32 s_NoVekUntil[RN_CHANNELS];
static u8 s_NoVekLogged[RN_CHANNELS];
static u32 s_LastPoll[RN_CHANNELS], s_PassPolls[RN_CHANNELS];
static s32 s_RumbleDone[RN_CHANNELS];
static u32 s_RumbleAt[RN_CHANNELS];
static u32 s_RateStart;
static bool s_RateStarted;

// Thread.
static SDL_Thread *s_Thread;
static std::atomic<s32> s_ThreadStop;
static std::atomic<bool> s_ThreadDone;
static s32 s_ThreadMode = -1;  // -1 undecided, 0 inline, 1 poller thread

// --- CRCs -------------------------------------------------------------------------------

u16 raphnetAccessoryAddress(u16 block) {
    u32 crc = 0;
    for (int round = 0; round < 16; round++) {
        u32 bit = round < 11 ? (block >> (10 - round)) & 1u : 0u;
        u32 out = crc & 0x10u;
        crc = (crc << 1 | bit) & 0x1Fu;
        if (out) crc ^= 0x15u;
    }
    return (u16)((block & 0x7FFu) << 5 | crc);
}

u8 raphnetDataCrc(const u8 *data) {
    u32 crc = 0;
    // The loop runs one byte past the data on purpose: the 33rd byte is a zero that flushes the
    // last data bits through the CRC, and data[32] is never read.
    for (int i = 0; i <= RN_VEK_BYTES; i++) {
        u8 byte = i < RN_VEK_BYTES ? data[i] : 0;
        for (int b = 7; b >= 0; b--) {
            u32 out = crc & 0x80u;
            crc = (crc << 1 | (byte >> b & 1u)) & 0xFFu;
            if (out) crc ^= 0x85u;
        }
    }
    return (u8)crc;
}

// --- Exchanges --------------------------------------------------------------------------

static void raphnetClose(void) {
    if (s_Dev) sOps->close(s_Dev);
    s_Dev = nullptr;
    s_DevOpen.store(false);
}

// One command and its echoed reply; the reply bytes after the report id go
// into rep (what the device really sent, at most repmax), or -1.
static int raphnetExchangeOnce(const u8 *cmd, int cmdlen, u8 *rep, int repmax) {
    if (!s_Dev) return -1;
    u8 out[RN_REPORT_MAX + 1] = {}, in[RN_REPORT_MAX + 1];
    int len = s_ReportSize + 1;
    memcpy(out + 1, cmd, (size_t)(cmdlen < s_ReportSize ? cmdlen : s_ReportSize));
    memset(rep, 0, (size_t)repmax);
    u64 t0 = sOps->micros();
    int result = -1;
    if (sOps->setFeature(s_Dev, out, len) >= 0) {
        for (int i = 0; i < RN_ECHO_TRIES; i++) {
            memset(in, 0, sizeof in);
            int got = sOps->getFeature(s_Dev, in, len);
            if (got < 0) break;
            if (got > len) got = len;  // never trust a count beyond the buffer
            if (got >= 2 && in[1] == cmd[0]) {
                // The report id is dropped from the count, so a 64-byte read is 63 reply bytes,
                // cut to what the caller's buffer holds.
                result = got - 1 < repmax ? got - 1 : repmax;
                memcpy(rep, in + 1, (size_t)result);
                break;
            }
            sOps->sleepMs(1);
        }
    }
    u64 us = sOps->micros() - t0;
    s_ExchUs += us;
    s_ExchN++;
    if (us > s_ExchMaxUs) s_ExchMaxUs = us;
    return result;
}

static bool raphnetProbe(int reportSize) {
    static const u8 kRead[] = {RN_CMD_RAW, 0, 1, RN_SI_READ};
    u8 rep[RN_REPORT_MAX];
    s_ReportSize = reportSize;
    // More than two bytes are needed because callers look at rep[2], the length of the
    // controller's answer.
    return raphnetExchangeOnce(kRead, sizeof kRead, rep, sizeof rep) > 2;
}

static bool raphnetOpen(void) {
    s_Tried = true;
    char paths[RAPHNET_PATHS_MAX][RAPHNET_PATH_MAX];
    int n = sOps->enumerate(paths, RAPHNET_PATHS_MAX);
    // s_OpenRetries is raised before a retry opens anything, so the first attempt and the first
    // retry log their failures and later ones stay silent until an open succeeds.
    bool quiet = s_OpenRetries > 1;
    for (int i = 0; i < n; i++) {
        s_Dev = sOps->open(paths[i]);
        if (!s_Dev) {
            if (!quiet) portConLogf("qv: raphnet: open failed for %s\n", paths[i]);
            continue;
        }
        const char *kind = nullptr;
        if (raphnetProbe(RN_REPORT_FULL))
            kind = "true P64 poll path";
        else if (raphnetProbe(RN_REPORT_OLD))
            kind = "pre-3.4 firmware";
        if (kind) {
            portConLogf("qv: input: raphnet RAW adapter online (%s)\nqv: input: raphnet interface: %s\n", kind,
                        paths[i]);
            s_DevOpen.store(true);
            return true;
        }
        raphnetClose();
        if (!quiet) portConLogf("qv: raphnet: no protocol answer from %s\n", paths[i]);
    }
    s_ReportSize = RN_REPORT_FULL;
    return false;
}

// Opens the device at once on the first call and then at most once per RN_RETRY_MS. While a device
// is open it returns true without any I/O, so raphnetPollHw can call it before each read.
static bool raphnetOpenRetry(void) {
    u32 now = sOps->ticks();
    if (!s_Tried) {
        if (raphnetOpen()) return true;
        s_NextTry = now + RN_RETRY_MS;
        return false;
    }
    if (s_Dev) return true;
    if (before(now, s_NextTry)) return false;
    s_NextTry = now + RN_RETRY_MS;
    s_OpenRetries++;
    // A newly opened adapter has not been told to suspend, so the flag is dropped and
    // raphnetSuspendOnce sends the command again.
    s_Suspended = false;
    s_Tried = false;
    if (!raphnetOpen()) return false;
    s_OpenRetries = 0;
    if (s_Lost.load()) portConLogf("qv: raphnet: adapter re-opened\n");
    return true;
}

// Wraps a single exchange with failure counting. The first 19 failures in a row are just returned;
// the 20th marks the adapter lost, closes it and reopens it if the retry time has come. After a
// successful reopen the same command is sent once more, so the caller can still get a valid reply.
// s_Lost clears only when an exchange succeeds, not when the device merely opens.
static int raphnetExchange(const u8 *cmd, int cmdlen, u8 *rep, int repmax) {
    if (s_Dbg < 0) s_Dbg = getenv("QV_RAPHDBG") != nullptr;
    int r = raphnetExchangeOnce(cmd, cmdlen, rep, repmax);
    if (r >= 0) {
        if (s_Lost.load()) {
            portConLogf("qv: raphnet: adapter recovered after %d failed exchanges\n", s_Fails);
            s_Lost.store(false);
        }
        s_Fails = 0;
        return r;
    }
    s_Fails++;
    if (s_Dbg) portConLogf("qv: raphnet: exchange failed (cmd %02x, %d consecutive)\n", cmd[0], s_Fails);
    if (s_Fails < RN_FAILS_LOST) return r;
    if (!s_Lost.load()) {
        portConLogf("qv: raphnet: adapter stopped responding - reconnecting\n");
        s_Lost.store(true);
    }
    u32 now = sOps->ticks();
    if (before(now, s_NextTry)) return r;
    s_NextTry = now + RN_RETRY_MS;
    raphnetClose();
    s_OpenRetries++;
    s_Suspended = false;
    if (!raphnetOpen()) return r;
    s_OpenRetries = 0;
    portConLogf("qv: raphnet: adapter re-opened\n");
    s_Fails = 0;
    r = raphnetExchangeOnce(cmd, cmdlen, rep, repmax);
    if (r >= 0) {
        portConLogf("qv: raphnet: adapter recovered\n");
        s_Lost.store(false);
    }
    return r;
}

static void raphnetResumeAtExit(void) {
    static const u8 kResume[] = {RN_CMD_SUSPEND, 0x00};
    u8 rep[4];
    // Uses the single exchange, because raphnetExchange could start a reconnect in the middle of
    // shutdown.
    if (s_Suspended && s_Dev) raphnetExchangeOnce(kResume, sizeof kResume, rep, sizeof rep);
}

static void raphnetSuspendOnce(void) {
    static const u8 kSuspend[] = {RN_CMD_SUSPEND, 0x01};
    u8 rep[4];
    if (s_ProbeMode || s_Suspended || !s_Dev) return;
    // On failure s_Suspended stays false, so the next poll or rumble write tries the suspend
    // again.
    if (raphnetExchange(kSuspend, sizeof kSuspend, rep, sizeof rep) < 0) return;
    s_Suspended = true;
    if (!s_ResumeArmed) {
        s_ResumeArmed = 1;
        atexit(raphnetResumeAtExit);
    }
    portConLogf("qv: raphnet: adapter polling suspended (raw session)\n");
}

// --- Controller reads and the accessory --------------------------------------------------

// A read's reply: 1 a pad's four bytes, 0 no pad, -1 a reply that claims the
// four bytes without holding them.
static int raphnetTakePad(const u8 *rep, int n, int chan, u16 *btn, s8 *x, s8 *y) {
    // rep[0] echoes the command and rep[2] is the number of controller bytes that follow. A pad
    // answers with four, in rep[3] to rep[6], which is why at least seven bytes are required
    // below.
    if (rep[2] != 4) return 0;
    if (n < 7) {
        if (!s_ShortReplyLogged)
            portConLogf("qv: raphnet: ch%d reply of %d bytes is too short for a pad sample - ignored\n", chan, n);
        s_ShortReplyLogged = true;
        return -1;
    }
    *btn = (u16)(rep[3] << 8 | (rep[4] & 0x3F));
    *x = (s8)rep[5];
    *y = (s8)rep[6];
    return 1;
}

static int raphnetPollHw(int chan, u16 *btn, s8 *x, s8 *y) {
    if (!raphnetOpenRetry() || !s_Dev || chan < 0 || chan >= RN_CHANNELS) return -1;
    raphnetSuspendOnce();
    const u8 cmd[] = {RN_CMD_RAW, (u8)chan, 1, RN_SI_READ};
    u8 rep[16];
    int n = raphnetExchange(cmd, sizeof cmd, rep, sizeof rep);
    if (n <= 2) return -1;
    int got = raphnetTakePad(rep, n, chan, btn, x, y);
    if (got != 0) {
        // Set only by a complete sample. A later empty reply on this channel is then confirmed by
        // a second read before the pad is dropped.
        if (got > 0) s_HwPresent[chan] = 1;
        return got;
    }
    if (!s_HwPresent[chan]) return 0;
    // A pad that was there must miss twice before it counts as removed.
    s_ConfirmN++;
    n = raphnetExchange(cmd, sizeof cmd, rep, sizeof rep);
    // A failed transfer says nothing about the pad, so s_HwPresent is kept and the next empty
    // reply is confirmed again.
    if (n < 0) return -1;
    got = n > 2 ? raphnetTakePad(rep, n, chan, btn, x, y) : 0;
    if (got == 0) s_HwPresent[chan] = 0;
    return got;
}

static int raphnetVekWrite(int chan, u16 block, u8 fill) {
    u16 addr = raphnetAccessoryAddress(block);
    // The whole command is 6 + 32 = 38 bytes, which still fits the 40-byte report of the older
    // firmware.
    u8 cmd[6 + RN_VEK_BYTES] = {RN_CMD_RAW, (u8)chan, RN_SI_WRITE_LEN, RN_SI_WRITE, (u8)(addr >> 8), (u8)addr};
    memset(cmd + 6, fill, RN_VEK_BYTES);
    u8 rep[8];
    s_RumbleWrites++;
    int n = raphnetExchange(cmd, sizeof cmd, rep, sizeof rep);
    if (n < 4 || rep[2] != 1) return -1;
    // The complement of the data CRC comes back when no accessory answered.
    if (rep[3] == (u8)~raphnetDataCrc(cmd + 6)) return -1;
    return 0;
}

// Brings one motor to the wanted state, writing the init block first when needed. A result of 0
// means the poller may treat the request as settled, even where nothing was written; -1 leaves it
// pending for another try.
static int raphnetRumbleHw(int chan, int on) {
    if (!s_Dev || chan < 0 || chan >= RN_CHANNELS) return -1;
    on = on != 0;
    auto &r = s_Rumble[chan];
    if (r.last == on) return 0;
    // An accessory that was never initialised and has no failed motor write behind it cannot be
    // running because of this code, so a stop needs no I/O.
    if (!on && !r.armed && !r.unsure) {
        r.last = 0;
        return 0;
    }
    u32 now = sOps->ticks();
    // The waiting time after a failure holds back only switching on. A stop still goes out, since
    // the motor may have been left running.
    if (on && !r.armed && before(now, s_NoVekUntil[chan])) return 0;
    raphnetSuspendOnce();
    if (!r.armed) {
        if (raphnetVekWrite(chan, RN_BLOCK_VEK_INIT, RN_VEK_INIT_FILL) < 0) {
            if (!s_NoVekLogged[chan]) {
                s_NoVekLogged[chan] = 1;
                printf("qv: raphnet: no Rumble Vek answered on ch%d - rumble retried every %ds, not every poll\n", chan,
                       RN_NOVEK_MS / 1000);
                fflush(stdout);
            }
            s_NoVekUntil[chan] = now + RN_NOVEK_MS;
            return 0;
        }
        r.armed = 1;
    }
    if (raphnetVekWrite(chan, RN_BLOCK_VEK_MOTOR, (u8)on) == 0) {
        r.last = (s8)on;
        r.unsure = 0;
        r.fails = 0;
        return 0;
    }
    // The init block must be written again before the next motor write, and last = -1 matches
    // neither on nor off, so no later request is skipped as already done.
    r.armed = 0;
    r.last = -1;
    r.unsure = 1;
    s_NoVekUntil[chan] = now + RN_NOVEK_MS;
    // The first two failures ask for a retry; the third returns 0 so that a controller that keeps
    // refusing does not hold the request open.
    if (++r.fails < 3) return -1;
    r.fails = 0;
    return 0;
}

// --- Poller -----------------------------------------------------------------------------

static u32 packCache(int status, u16 btn, s8 x, s8 y) {
    u32 word = (u32)(btn & RN_BUTTON_MASK) | (u32)(u8)x << 16 | (u32)(u8)y << 24;
    if (status == 1) word |= RN_CACHE_PAD;
    if (status < 0) word |= RN_CACHE_ERROR;
    return word;
}

static void raphnetPollIntoCache(int chan) {
    // raphnetPollHw fills these only when it returns 1, so an error or an empty channel publishes
    // released buttons and a centred stick, not the last sample.
    u16 btn = 0;
    s8 x = 0, y = 0;
    int r = raphnetPollHw(chan, &btn, &x, &y);
    s_Cache[chan].store(packCache(r, btn, x, y), std::memory_order_release);
    s_PassPolls[chan]++;
    g_PortRaphnetPolls.fetch_add(1, std::memory_order_relaxed);
}

// Adding half the divisor rounds to nearest: 1255 events in 10000 ms are 125.5 and print as 126. A
// zero interval gives 0 instead of dividing by zero.
static unsigned perSecond(u64 n, u32 ms) { return ms ? (unsigned)((n * 1000u + ms / 2) / ms) : 0; }

static void raphnetRateLine(u32 now) {
    u32 el = now - s_RateStart;
    char line[256];
    int len = snprintf(line, sizeof line, "qv: raphnet: rate");
    for (int c = 0; c < RN_CHANNELS; c++) {
        u32 word = s_Cache[c].load(std::memory_order_relaxed);
        const char *use = !s_ChanActive[c].load()                                     ? "off"
                          : before(now - RN_HOT_MS, s_ChanAskMs[c].load()) ? "hot"
                                                                                      : "idle";
        const char *got = word & RN_CACHE_ERROR ? "error" : word & RN_CACHE_PAD ? "pad" : "empty";
        len += snprintf(line + len, sizeof line - (size_t)len, " | ch%d %uHz %s %s", c, perSecond(s_PassPolls[c], el),
                        use, got);
    }
    // Microseconds divided by 100 are tenths of a millisecond, so an average of 1600 us becomes 16
    // and prints as 1.6ms.
    u32 avg = s_ExchN ? (u32)(s_ExchUs / s_ExchN / 100u) : 0;
    u32 max = (u32)(s_ExchMaxUs / 100u);
    snprintf(line + len, sizeof line - (size_t)len,
             " | exchange avg %u.%ums max %u.%ums, %u/s, %u confirms, %u rumble writes\n", avg / 10, avg % 10,
             max / 10, max % 10, perSecond(s_ExchN, el), s_ConfirmN, s_RumbleWrites);
    fputs(line, stdout);
    fflush(stdout);
    s_RateStart = now;
    s_ExchUs = s_ExchMaxUs = 0;
    s_ExchN = s_ConfirmN = s_RumbleWrites = 0;
    s_PassPolls[0] = s_PassPolls[1] = 0;
}

// Channels first, then motors, then the statistics line once RN_RATE_MS has passed. A channel
// asked for in the last two seconds is read on each pass; one that has gone quiet only when its
// sample is at least 250 ms old.
bool raphnetPollPass(u32 now) {
    bool work = false;
    if (!s_RateStarted) {
        s_RateStarted = true;
        s_RateStart = now;
    }
    for (int c = 0; c < RN_CHANNELS; c++) {
        if (!s_ChanActive[c].load()) continue;
        bool hot = before(now - RN_HOT_MS, s_ChanAskMs[c].load());
        if (!hot && !before(s_LastPoll[c] + RN_IDLE_POLL_MS, now)) continue;
        raphnetPollIntoCache(c);
        s_LastPoll[c] = now;
        work = true;
    }
    for (int c = 0; c < RN_CHANNELS; c++) {
        s32 want = s_RumbleWant[c].load();
        // Only the newest request counts. If a motor is switched on and off again within the gap,
        // want equals done once more and nothing is sent.
        if (want == s_RumbleDone[c] || !before(s_RumbleAt[c] + RN_RUMBLE_GAP_MS, now)) continue;
        s_RumbleAt[c] = now;
        // On failure the request stays different from done, so it is tried again after the gap.
        if (raphnetRumbleHw(c, want) == 0) s_RumbleDone[c] = want;
        work = true;
    }
    if (!before(now, s_RateStart + RN_RATE_MS)) raphnetRateLine(now);
    return work;
}

// Sleeps 1 ms after a pass that did work and 20 ms after an idle one. s_ThreadDone is set last,
// when the thread no longer touches the device, and raphnetStopThread relies on that.
static int raphnetThreadEntry(void *) {
    while (!s_ThreadStop.load()) sOps->sleepMs(raphnetPollPass(sOps->ticks()) ? 1 : 20);
    s_ThreadDone.store(true);
    return 0;
}

static void raphnetStopThread(void) {
    if (!s_Thread) return;
    s_ThreadStop.store(1);
    for (u32 waited = 0; !s_ThreadDone.load() && waited < RN_STOP_WAIT_MS; waited++) SDL_Delay(1);
    if (s_ThreadDone.load()) {
        SDL_WaitThread(s_Thread, nullptr);
        // After the join the device belongs to the calling thread, so the resume command cannot
        // collide with a poll.
        raphnetResumeAtExit();
    } else {
        // The poller may be stuck inside a device call, so it is neither joined nor followed by a
        // resume command from this thread.
        SDL_DetachThread(s_Thread);
    }
    s_Thread = nullptr;
}

static void raphnetDecideMode(void) {
    if (s_ThreadMode >= 0) return;
    if (getenv("QV_RAPHNET_SYNC")) {
        s_ThreadMode = 0;
        return;
    }
    // Only the thread's stop resumes the adapter once the thread runs.
    s32 armed = s_ResumeArmed;
    // Must be set before the thread is created, or the poller's first suspend could register its
    // own exit handler. If creation fails, the old value is put back so that inline polling
    // registers it as usual.
    s_ResumeArmed = 1;
    s_ThreadStop.store(0);
    s_ThreadDone.store(false);
    s_Thread = SDL_CreateThread(raphnetThreadEntry, "raphnet", nullptr);
    if (s_Thread) {
        if (!s_StopArmed) {
            s_StopArmed = 1;
            // Exit handlers run in reverse order, so the poller is stopped before a resume handler
            // that the first inline read may have registered.
            atexit(raphnetStopThread);
        }
        s_ThreadMode = 1;
        return;
    }
    portConLogf("qv: raphnet: poller thread failed to start - polling inline\n");
    s_ResumeArmed = armed;
    s_ThreadMode = 0;
}

// --- Interface ----------------------------------------------------------------------------

static bool validChan(int chan) { return chan >= 0 && chan < RN_CHANNELS; }

int portRaphnetPoll(int chan, u16 *btn, s8 *x, s8 *y) {
    if (!validChan(chan)) return -1;
    // The request time is stored before the active flag, so a poller that sees the channel active
    // also finds a fresh time and treats it as hot.
    s_ChanAskMs[chan].store(sOps->ticks());
    if (!s_ChanActive[chan].load()) {
        // Before a thread exists the caller reads the device itself, so the first result is a real
        // sample and not the empty cache word. Once s_Thread is set this is skipped, because the
        // I/O belongs to the poller; a channel first asked for then reads as empty until the next
        // pass.
        if (!s_Thread && s_ThreadMode != 0) raphnetPollIntoCache(chan);
        s_ChanActive[chan].store(1);
    }
    raphnetDecideMode();
    u16 b = 0;
    s8 vx = 0, vy = 0;
    int r;
    if (s_ThreadMode == 1) {
        u32 word = s_Cache[chan].load(std::memory_order_acquire);
        b = (u16)(word & RN_BUTTON_MASK);
        vx = (s8)(word >> 16);
        vy = (s8)(word >> 24);
        r = word & RN_CACHE_ERROR ? -1 : word & RN_CACHE_PAD ? 1 : 0;
    } else {
        r = raphnetPollHw(chan, &b, &vx, &vy);
    }
    if (btn) *btn = b;
    if (x) *x = vx;
    if (y) *y = vy;
    return r;
}

int portRaphnetPeek(int chan) {
    // Leaves the request time alone, so checking for a pad does not keep its channel at the fast
    // rate. Without a running poller or an active channel it becomes a full poll.
    if (s_ThreadMode == 1 && validChan(chan) && s_ChanActive[chan].load()) {
        u32 word = s_Cache[chan].load(std::memory_order_acquire);
        return word & RN_CACHE_ERROR ? -1 : word & RN_CACHE_PAD ? 1 : 0;
    }
    return portRaphnetPoll(chan, nullptr, nullptr, nullptr);
}

int portRaphnetRumble(int chan, int on) {
    if (!validChan(chan)) return -1;
    raphnetDecideMode();
    if (s_ThreadMode == 1) {
        // The caller gets 0 as soon as the wish is stored; the outcome of the write stays with the
        // poller.
        s_RumbleWant[chan].store(on != 0);
        return 0;
    }
    return raphnetRumbleHw(chan, on);
}

int portRaphnetAvailable(void) {
    // A lost adapter still counts as available while reconnecting, and this branch reads only
    // atomics, so it never opens the device from the main thread.
    if (s_ThreadMode == 1) return s_DevOpen.load() || s_Lost.load();
    return raphnetOpenRetry() || s_Lost.load();
}

const char *portRaphnetName(void) { return s_DevName; }

// Has to be called before the first poll or rumble write, since those send the suspend command
// this mode leaves out.
void portRaphnetProbeMode(void) { s_ProbeMode = 1; }

// --- Test seam ------------------------------------------------------------------------------

void raphnetTestReset(const RaphnetHidOps *ops) {
    // The thread stops first and the device closes next, both through the old table; only then may
    // sOps change, or the handle would go to the wrong close function.
    raphnetStopThread();
    raphnetClose();
    sOps = ops ? ops : &sHidapiOps;
    s_Lost.store(false);
    s_ReportSize = RN_REPORT_FULL;
    s_Tried = s_Suspended = false;
    s_Fails = 0;
    s_NextTry = s_OpenRetries = 0;
    s_Dbg = -1;
    s_ProbeMode = 0;
    s_ShortReplyLogged = false;
    s_ExchUs = s_ExchMaxUs = 0;
    s_ExchN = s_ConfirmN = s_RumbleWrites = 0;
    g_PortRaphnetPolls.store(0);
    for (int c = 0; c < RN_CHANNELS; c++) {
        s_Cache[c].store(0);
        s_ChanActive[c].store(0);
        s_ChanAskMs[c].store(0);
        s_RumbleWant[c].store(0);
        s_HwPresent[c] = 0;
        s_Rumble[c] = {-1, 0, 0, 0};
        s_NoVekUntil[c] = 0;
        s_NoVekLogged[c] = 0;
        s_LastPoll[c] = s_PassPolls[c] = 0;
        s_RumbleDone[c] = 0;
        s_RumbleAt[c] = 0;
    }
    s_RateStarted = false;
    s_ThreadStop.store(0);
    s_ThreadDone.store(false);
    // The next call chooses thread or inline afresh. s_ResumeArmed and s_StopArmed are not reset,
    // because exit handlers stay registered and must not be added twice.
    s_ThreadMode = -1;
}
