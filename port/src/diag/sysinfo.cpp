// The small system layer the renderer calls (log line, sleep, pause,
// command-line queries), the build and version texts, the system-information
// lines logged at start, the power state and the diagnostic dumps.
#include "crash_internal.h"
#include "console/gbi.h"
#include "port_console.h"
#include "port_env.h"

#include <cpuid.h>
#include <dirent.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

// Gives the renderer its log, sleep and argument calls, and turns what the kernel, the CPU and the
// environment report into log lines. sysLogSystemInfo drives the start-up report: build, cpu,
// memory, kernel and timer, QV_ variables, then power. The power path has three steps:
// portPowerRead fills a PortPowerStatus from system files, portPowerLogIfChanged compares it with
// sPowerKey, and portPowerLine words it. The build string, the dump switch and the power key are
// kept in statics between calls.
extern char **environ;

// The build may pass its number and the source revision; a plain build says 0.
#ifndef QV_BUILD_NUMBER
#define QV_BUILD_NUMBER 0
#endif
#ifndef QV_SOURCE_REV
#define QV_SOURCE_REV "000000000"
#endif
#define QV_SOURCE_BRANCH "-"
#define QV_VERSION "v1.1.0"
#define QV_PLATFORM "PC-Port"

#define PORT_POWER_LINE_MAX 128
// A value is appended only while the line holds at most this many characters, which leaves 48 of
// the 1024 bytes. The longest float in %.2f form takes 44: a space, a sign, 39 digits, the point
// and two decimals, so a started value fits whole.
#define PORT_DBG_VEC_ROOM 976

// --- System layer ------------------------------------------------------------------------------

int sysLogPrintf(int, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vprintf(fmt, ap);
    va_end(ap);
    fputc('\n', stdout);
    return n;
}

void sysSleep(int64_t t100ns) {
    // Rounds down to whole milliseconds: 25000 units of 100 ns become 2 ms, and anything under
    // 10000 units returns at once without sleeping.
    int64_t ms = t100ns / 10000;
    if (ms <= 0) return;
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    // clock_nanosleep returns its error instead of setting errno. On a signal it writes the time
    // left into ts, so the next round sleeps only the remainder and not the full span again.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

void sysCpuRelax(void) { __builtin_ia32_pause(); }

int sysArgCheck(const char *) { return 0; }

const char *sysArgGetString(const char *) { return nullptr; }

// --- Build and version --------------------------------------------------------------------------

// __DATE__ ("Mmm dd yyyy") as eight digits.
static void portBuildDate(char out[9]) {
    static const char *const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char *d = __DATE__;
    int month = 1;
    for (int i = 0; i < 12; i++) {
        if (strncmp(kMonths + i * 3, d, 3) == 0) month = i + 1;
    }
    int day = (d[4] == ' ' ? 0 : d[4] - '0') * 10 + (d[5] - '0');
    memcpy(out, d + 7, 4);
    out[4] = (char)('0' + month / 10);
    out[5] = (char)('0' + month % 10);
    out[6] = (char)('0' + day / 10);
    out[7] = (char)('0' + day % 10);
    out[8] = '\0';
}

const char *portBuildString(void) {
    static char s[32];
    // Built on the first call and kept; the text always holds at least the dash, so an empty first
    // byte can only mean not built yet.
    if (!s[0]) {
        char date[9];
        portBuildDate(date);
        snprintf(s, sizeof s, "%d-%s", QV_BUILD_NUMBER, date);
    }
    return s;
}

const char *portVersionString(void) { return QV_VERSION; }
const char *portVersionLabel(void) { return QV_VERSION; }
const char *portPlatformName(void) { return QV_PLATFORM; }

// --- System information ------------------------------------------------------------------------------

static void portCpuBrand(char out[49]) {
    uint32_t regs[12];
    memset(regs, 0, sizeof regs);
    unsigned a, b, c, d;
    // Leaf 0x80000000 reports the highest extended leaf. The brand text lies in 0x80000002 to
    // 0x80000004, 16 bytes each, so without the last of them regs stays zero and the brand comes
    // out empty.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
        for (unsigned leaf = 0; leaf < 3; leaf++) {
            __get_cpuid(0x80000002u + leaf, &regs[leaf * 4], &regs[leaf * 4 + 1], &regs[leaf * 4 + 2],
                        &regs[leaf * 4 + 3]);
        }
    }
    memcpy(out, regs, 48);
    out[48] = '\0';
    int n = (int)strlen(out);
    while (n > 0 && out[n - 1] == ' ') out[--n] = '\0';
}

// MemTotal and MemAvailable of /proc/meminfo in bytes (0 when absent): a
// 32-bit sysinfo() cannot express more than 4 GB on every system.
static void portMemInfo(uint64_t *total, uint64_t *avail) {
    *total = 0;
    *avail = 0;
    FILE *f = fopen("/proc/meminfo", "r");
    if (!f) return;
    char line[128];
    while (fgets(line, sizeof line, f)) {
        unsigned long long kb;
        if (sscanf(line, "MemTotal: %llu kB", &kb) == 1) *total = kb * 1024;
        if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) *avail = kb * 1024;
    }
    fclose(f);
}

static void portLogMemory(void) {
    uint64_t total, avail;
    portMemInfo(&total, &avail);
    struct sysinfo si;
    if (total == 0 && sysinfo(&si) == 0) {
        // The kernel counts in blocks of mem_unit bytes. The counts are widened before the
        // product, since unsigned long has 32 bits in a 32-bit build and the result could wrap.
        uint64_t unit = si.mem_unit ? si.mem_unit : 1;
        total = (uint64_t)si.totalram * unit;
        avail = ((uint64_t)si.freeram + (uint64_t)si.bufferram) * unit;
    }
    if (total == 0) return;
    // Keeps total - avail from wrapping below zero in the load formula. With 16 GB in total and 4
    // GB available, the load is 12 * 100 / 16 = 75.
    if (avail > total) avail = total;
    unsigned load = (unsigned)((total - avail) * 100 / total);
    portConLogf("qv: sys: %u logical cores, RAM %u MB (%u MB free, load %u%%)\n", (unsigned)sysconf(_SC_NPROCESSORS_ONLN),
                (unsigned)(total >> 20), (unsigned)(avail >> 20), load);
}

static void portLogSystem(void) {
    struct utsname u;
    if (uname(&u) == 0) {
        unsigned major = 0, minor = 0, build = 0;
        sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
        portConLogf("qv: sys: %s %u.%u build %u\n", u.sysname, major, minor, build);
    }
    // Current: the thread's timer slack (what a sleep may overshoot by);
    // best: the monotonic clock's resolution. Both in 100 ns units.
    struct timespec res;
    int slackNs = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (slackNs >= 0 && clock_getres(CLOCK_MONOTONIC, &res) == 0) {
        // A slack of 50000 ns is 500 units of 100 ns; the log splits that into 500 / 10000 = 0 and
        // 500 / 100 = 5, printed as 0.05ms.
        unsigned cur = (unsigned)slackNs / 100;
        unsigned best = (unsigned)((uint64_t)res.tv_sec * 10000000u + (uint64_t)res.tv_nsec / 100);
        portConLogf("qv: sys: timer resolution %u.%02ums (best %u.%02ums)\n", cur / 10000, (cur % 10000) / 100,
                    best / 10000, (best % 10000) / 100);
    }
}

void sysLogSystemInfo(void) {
    portConLogf("qv: sys: build %s commit %s branch %s (sysstubs compiled %s %s)\n", portBuildString(), QV_SOURCE_REV,
                QV_SOURCE_BRANCH, __DATE__, __TIME__);
    char brand[49];
    portCpuBrand(brand);
    portConLogf("qv: sys: cpu '%s'%s\n", brand, __builtin_cpu_supports("avx2") ? " avx2" : "");
    portLogMemory();
    portLogSystem();
    for (char **e = environ; e && *e; e++) {
        if (strncmp(*e, "QV_", 3) == 0) portConLogf("qv: sys: env %s\n", *e);
    }
    sysLogPowerIfChanged();
}

// --- Power ----------------------------------------------------------------------------------------

#define PORT_POWER_NO_BATTERY 128
#define PORT_POWER_UNKNOWN 255
#define PORT_POWER_CHARGING 8
#define PORT_POWER_CRITICAL 4
#define PORT_POWER_LOW 2
#define PORT_POWER_HIGH 1

// The first line of dir/name/file, without its line feed; 0 when unreadable.
static int portReadSmall(const char *dir, const char *name, const char *file, char *out, size_t size) {
    char path[512];
    if (name) snprintf(path, sizeof path, "%s/%s/%s", dir, name, file);
    else snprintf(path, sizeof path, "%s", dir);
    FILE *f = fopen(path, "r");
    if (!f) return 0;
    bool ok = fgets(out, (int)size, f) != nullptr;
    fclose(f);
    if (!ok) return 0;
    out[strcspn(out, "\n")] = '\0';
    return 1;
}

// Returns 0 with out untouched when supplyDir cannot be opened. Otherwise one pass over the
// supplies collects the mains and battery facts, and out is filled after it, since the mains state
// may have to be inferred from the battery.
int portPowerRead(const char *supplyDir, const char *profilePath, PortPowerStatus *out) {
    DIR *d = opendir(supplyDir);
    if (!d) return 0;
    int mains = -1;      // -1 none listed, else whether one is online
    int battery = 0;     // batteries listed
    int discharging = 0; // a battery runs the machine
    int pct = PORT_POWER_UNKNOWN;
    int flag = 0;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        char type[32], value[32];
        if (!portReadSmall(supplyDir, e->d_name, "type", type, sizeof type)) continue;
        if (strcmp(type, "Mains") == 0) {
            if (mains < 0) mains = 0;
            if (portReadSmall(supplyDir, e->d_name, "online", value, sizeof value) && atoi(value) == 1) mains = 1;
        } else if (strcmp(type, "Battery") == 0) {
            // Only a present file that reads as 0 drops the entry; a battery without that file
            // counts as fitted.
            if (portReadSmall(supplyDir, e->d_name, "present", value, sizeof value) && atoi(value) == 0) continue;
            if (battery++ > 0) continue; // the first battery speaks for the machine
            if (portReadSmall(supplyDir, e->d_name, "capacity", value, sizeof value)) {
                pct = atoi(value);
                if (pct < 0 || pct > 100) pct = PORT_POWER_UNKNOWN;
            }
            if (portReadSmall(supplyDir, e->d_name, "status", value, sizeof value)) {
                if (strcmp(value, "Charging") == 0) flag |= PORT_POWER_CHARGING;
                if (strcmp(value, "Discharging") == 0) discharging = 1;
            }
        }
    }
    closedir(d);
    if (battery == 0) {
        out->batteryFlag = PORT_POWER_NO_BATTERY;
        out->batteryPct = PORT_POWER_UNKNOWN;
    } else {
        if (pct != PORT_POWER_UNKNOWN) {
            // 4 is critical, 5 to 32 low, 33 to 66 sets nothing and 67 upwards is high. The bits
            // join the charging one, so 80% while charging gives 8 | 1 = 9.
            flag |= pct < 5 ? PORT_POWER_CRITICAL : pct < 33 ? PORT_POWER_LOW : pct > 66 ? PORT_POWER_HIGH : 0;
        }
        out->batteryFlag = flag;
        out->batteryPct = pct;
    }
    // Without a mains entry the battery decides: discharging means off AC, any other status means
    // on AC. With neither, the state is unknown.
    if (mains >= 0) out->acLine = mains;
    else out->acLine = battery ? (discharging ? 0 : 1) : PORT_POWER_UNKNOWN;
    char profile[32];
    out->saver = profilePath && portReadSmall(profilePath, nullptr, nullptr, profile, sizeof profile) &&
                 strcmp(profile, "low-power") == 0;
    return 1;
}

void portPowerLine(const PortPowerStatus *st, char *buf, size_t size) {
    // Bit 0x80 marks a missing battery; 0xFF is left out because it has that bit too but is the
    // unknown value.
    if (st->batteryFlag >= 0x80 && st->batteryFlag <= 0xFE) {
        snprintf(buf, size, "qv: sys: power: no battery (desktop)");
        return;
    }
    const char *ac = st->acLine == 1 ? "on AC" : st->acLine == 0 ? "ON BATTERY" : "AC unknown";
    snprintf(buf, size, "qv: sys: power: %s, battery %d%%%s", ac,
             st->batteryPct == PORT_POWER_UNKNOWN ? -1 : st->batteryPct, st->saver ? ", BATTERY SAVER ON" : "");
}

// The keys made from portPowerRead's values are never negative, so at -1 the next status is logged
// whatever it is.
static int sPowerKey = -1;

void portPowerReset(void) { sPowerKey = -1; }

int portPowerLogIfChanged(const PortPowerStatus *st) {
    // Mains state, saver and missing battery each take their own digits: on AC with the saver on
    // gives 1 + 0x100 = 0x101. The charge is left out, so a draining battery does not log a line
    // for every percent.
    int key = st->acLine + (st->saver ? 0x100 : 0) + ((st->batteryFlag & 0x80) ? 0x10000 : 0);
    if (key == sPowerKey) return 0;
    sPowerKey = key;
    char line[PORT_POWER_LINE_MAX];
    portPowerLine(st, line, sizeof line);
    printf("%s\n", line);
    fflush(stdout);
    return 1;
}

int sysLogPowerIfChanged(void) {
    PortPowerStatus st;
    if (!portPowerRead("/sys/class/power_supply", "/sys/firmware/acpi/platform_profile", &st)) return 0;
    return portPowerLogIfChanged(&st);
}

// --- Diagnostic dumps ---------------------------------------------------------------------------

void qv_dbg_vec(const char *tag, const float *values, int n) {
    // -1 until the first call asks for the variable; the answer is kept, so a later change of the
    // environment has no effect.
    static int on = -1;
    if (on < 0) on = portEnvOn("QV_DUMP_JARN");
    if (!on) return;
    char line[1024];
    int len = snprintf(line, sizeof line, "qv: %.255s", tag ? tag : "");
    for (int i = 0; values && i < n && len <= PORT_DBG_VEC_ROOM; i++) {
        int k = snprintf(line + len, sizeof line - (size_t)len, " %.2f", (double)values[i]);
        if (k < 0 || k >= (int)sizeof line - len) break;
        len += k;
    }
    portConLogf("%s\n", line);
    fflush(stderr);
}

void qv_dbg_gfxdump(const char *tag, const Gfx *list, int n) {
    portConLogf("qv: %s at %p:\n", tag ? tag : "", (const void *)list);
    for (int i = 0; list && i < n; i++) fprintf(stderr, "  %2d: %08x %08x\n", i, list[i].w0, list[i].w1);
    fflush(stderr);
}
