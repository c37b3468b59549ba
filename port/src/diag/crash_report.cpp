// The crash report and the signal-safe tools it is written with: a small
// formatter, the crash log, readable-memory probes, the module table and the
// frame-pointer walk. Everything here may run inside a signal handler, on a
// thread whose heap or stdio lock is in an unknown state: no allocation, no
// stdio, only system calls that are async-signal-safe.
#include "crash_internal.h"
#include "port_mem.h"
#include "boss.h"
#include "game/menu/menu.h"
#include "game/model/model.h"
#include "pcsched.h"

#include <atomic>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <asm/ldt.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The bank arena without reserving it (a crash before start-up reserved it
// must not map memory from a signal handler).

int32_t portCrashCurrentMenu(void) { return current_menu; }
int32_t portCrashMainStageNum(void) { return g_MainStageNum; }

// --- Formatter ---------------------------------------------------------------------------

typedef struct CrashOut {
    char *buf;
    size_t size;
    size_t len; // characters stored (excluding the terminator)
} CrashOut;

static void crashPutc(CrashOut *o, char c) {
    if (o->size > 0 && o->len + 1 < o->size) o->buf[o->len++] = c;
}

static void crashPad(CrashOut *o, char c, int n) {
    while (n-- > 0) crashPutc(o, c);
}

typedef struct CrashSpec {
    bool left, zero, plus, space, alt;
    int width;     // -1 = none
    int precision; // -1 = none
} CrashSpec;

static void crashPutNumber(CrashOut *o, const CrashSpec *sp, unsigned long long v, bool negative, int base,
                           bool upper, const char *prefix) {
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[24];
    int n = 0;
    if (v == 0 && sp->precision == 0) {
        n = 0;
    } else {
        do {
            tmp[n++] = digits[v % (unsigned)base];
            v /= (unsigned)base;
        } while (v != 0 && n < (int)sizeof tmp);
    }
    char sign = negative ? '-' : sp->plus ? '+' : sp->space ? ' ' : 0;
    int prefixLen = prefix ? (int)strlen(prefix) : 0;
    int zeros = sp->precision > n ? sp->precision - n : 0;
    int body = n + zeros + (sign ? 1 : 0) + prefixLen;
    int pad = sp->width > body ? sp->width - body : 0;
    if (!sp->left && !(sp->zero && sp->precision < 0)) crashPad(o, ' ', pad);
    if (sign) crashPutc(o, sign);
    for (int i = 0; i < prefixLen; i++) crashPutc(o, prefix[i]);
    if (!sp->left && sp->zero && sp->precision < 0) crashPad(o, '0', pad);
    crashPad(o, '0', zeros);
    while (n > 0) crashPutc(o, tmp[--n]);
    if (sp->left) crashPad(o, ' ', pad);
}

static void crashPutString(CrashOut *o, const CrashSpec *sp, const char *s) {
    if (!s) s = "(null)";
    int n = 0;
    while (s[n] && (sp->precision < 0 || n < sp->precision)) n++;
    int pad = sp->width > n ? sp->width - n : 0;
    if (!sp->left) crashPad(o, ' ', pad);
    for (int i = 0; i < n; i++) crashPutc(o, s[i]);
    if (sp->left) crashPad(o, ' ', pad);
}

int crashFormat(char *buf, size_t size, const char *fmt, va_list ap) {
    CrashOut o = {buf, size, 0};
    for (const char *f = fmt; *f; f++) {
        if (*f != '%') {
            crashPutc(&o, *f);
            continue;
        }
        f++;
        CrashSpec sp = {false, false, false, false, false, -1, -1};
        for (;; f++) {
            if (*f == '-') sp.left = true;
            else if (*f == '0') sp.zero = true;
            else if (*f == '+') sp.plus = true;
            else if (*f == ' ') sp.space = true;
            else if (*f == '#') sp.alt = true;
            else break;
        }
        if (*f == '*') {
            sp.width = va_arg(ap, int);
            if (sp.width < 0) {
                sp.left = true;
                sp.width = -sp.width;
            }
            f++;
        } else {
            while (*f >= '0' && *f <= '9') sp.width = (sp.width < 0 ? 0 : sp.width) * 10 + (*f++ - '0');
        }
        if (*f == '.') {
            f++;
            sp.precision = 0;
            if (*f == '*') {
                sp.precision = va_arg(ap, int);
                if (sp.precision < 0) sp.precision = -1;
                f++;
            } else {
                while (*f >= '0' && *f <= '9') sp.precision = sp.precision * 10 + (*f++ - '0');
            }
        }
        int longs = 0; // 1 = l or z, 2 = ll
        while (*f == 'l' || *f == 'h' || *f == 'z' || *f == 'j' || *f == 't') {
            if (*f == 'l') longs++;
            else if (*f == 'j') longs = 2;
            else if (*f == 'z' || *f == 't') longs = 1;
            f++;
        }
        switch (*f) {
        case 'd':
        case 'i': {
            long long v = longs >= 2 ? va_arg(ap, long long) : longs == 1 ? va_arg(ap, long) : va_arg(ap, int);
            unsigned long long mag = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
            crashPutNumber(&o, &sp, mag, v < 0, 10, false, nullptr);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            unsigned long long v = longs >= 2   ? va_arg(ap, unsigned long long)
                                   : longs == 1 ? va_arg(ap, unsigned long)
                                                : va_arg(ap, unsigned int);
            int base = *f == 'u' ? 10 : *f == 'o' ? 8 : 16;
            const char *prefix = sp.alt && v != 0 && base == 16 ? (*f == 'X' ? "0X" : "0x") : nullptr;
            crashPutNumber(&o, &sp, v, false, base, *f == 'X', prefix);
            break;
        }
        case 'p': {
            uintptr_t v = (uintptr_t)va_arg(ap, void *);
            if (v == 0) {
                crashPutString(&o, &sp, "(nil)");
            } else {
                sp.precision = -1;
                crashPutNumber(&o, &sp, v, false, 16, false, "0x");
            }
            break;
        }
        case 's':
            crashPutString(&o, &sp, va_arg(ap, const char *));
            break;
        case 'c': {
            char c[2] = {(char)va_arg(ap, int), 0};
            sp.precision = 1;
            if (c[0] == 0) crashPutc(&o, 0);
            else crashPutString(&o, &sp, c);
            break;
        }
        case '%':
            crashPutc(&o, '%');
            break;
        case '\0':
            f--; // a lone '%' at the end: stop at the terminator
            break;
        default:
            crashPutc(&o, '%');
            crashPutc(&o, *f);
            break;
        }
    }
    if (size > 0) buf[o.len] = '\0';
    return (int)o.len;
}

int crashFormatf(char *buf, size_t size, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = crashFormat(buf, size, fmt, ap);
    va_end(ap);
    return n;
}

// --- Output -----------------------------------------------------------------------------------

#define PORT_CRASH_LINE_MAX 1024

static char sCrashLogPath[1200];
static std::atomic<int> sCrashLogFd{-1};

void crashWriteAll(int fd, const char *p, size_t n) {
    int saved = errno;
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        p += w;
        n -= (size_t)w;
    }
    errno = saved;
}

void crashSetLogPath(const char *path) {
    size_t n = strlen(path);
    if (n >= sizeof sCrashLogPath) n = 0; // a truncated path would name another file
    memcpy(sCrashLogPath, path, n);
    sCrashLogPath[n] = '\0';
    int old = sCrashLogFd.exchange(-1);
    if (old >= 0) close(old);
}

// Creates the folders leading to the log (Data, Data/Logs) when missing.
static void crashMakeParents(void) {
    char dir[sizeof sCrashLogPath];
    memcpy(dir, sCrashLogPath, sizeof dir);
    for (char *p = dir + 1; *p; p++) {
        if (*p != '/') continue;
        *p = '\0';
        mkdir(dir, 0755);
        *p = '/';
    }
}

static int crashLogFd(void) {
    int fd = sCrashLogFd.load();
    if (fd >= 0 || sCrashLogPath[0] == '\0') return fd;
    int saved = errno;
    fd = open(sCrashLogPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        crashMakeParents();
        fd = open(sCrashLogPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    errno = saved;
    if (fd < 0) return -1; // the next line tries again
    int expected = -1;
    if (!sCrashLogFd.compare_exchange_strong(expected, fd)) {
        close(fd); // another thread opened it first
        return expected;
    }
    return fd;
}

int crashVprintf(const char *fmt, va_list ap) {
    char line[PORT_CRASH_LINE_MAX];
    int n = crashFormat(line, sizeof line, fmt, ap);
    crashWriteAll(STDERR_FILENO, line, (size_t)n);
    int fd = crashLogFd();
    if (fd >= 0) crashWriteAll(fd, line, (size_t)n);
    return n;
}

int crashPrintf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = crashVprintf(fmt, ap);
    va_end(ap);
    return n;
}

int crashErrPrintf(const char *fmt, ...) {
    char line[PORT_CRASH_LINE_MAX];
    va_list ap;
    va_start(ap, fmt);
    int n = crashFormat(line, sizeof line, fmt, ap);
    va_end(ap);
    crashWriteAll(STDERR_FILENO, line, (size_t)n);
    return n;
}

void crashFlushStd(void) {
    FILE *streams[2] = {stdout, stderr};
    for (FILE *f : streams) {
        if (ftrylockfile(f) != 0) continue;
        fflush(f);
        funlockfile(f);
    }
}

// --- Readable memory ---------------------------------------------------------------------

// The kernel copies through a pipe of the calling thread: a bad address makes
// write(2) fail with EFAULT instead of faulting. One pipe per thread, so that
// the crash handler, the watchdog and the watchpoint handler never share.
#define PORT_PROBE_CHUNK 256
static thread_local int tProbe[2];
static thread_local bool tProbeOpen;

int portPtrRead(void *dst, const void *src, uint32_t n) {
    int saved = errno;
    if (!tProbeOpen) {
        if (pipe2(tProbe, O_CLOEXEC | O_NONBLOCK) != 0) {
            errno = saved;
            return 0;
        }
        tProbeOpen = true;
    }
    uint8_t *out = (uint8_t *)dst;
    const uint8_t *in = (const uint8_t *)src;
    int ok = 1;
    while (ok && n > 0) {
        uint32_t chunk = n < PORT_PROBE_CHUNK ? n : PORT_PROBE_CHUNK;
        ssize_t w = write(tProbe[1], in, chunk);
        if (w > 0) {
            ssize_t r = read(tProbe[0], out, (size_t)w); // drain what went in, always
            if (r != w) ok = 0;
        }
        if (w != (ssize_t)chunk) ok = 0;
        in += chunk;
        out += chunk;
        n -= chunk;
    }
    errno = saved;
    return ok;
}

int portPtrReadable(const void *p, uint32_t n) {
    uint8_t scratch[PORT_PROBE_CHUNK];
    const uint8_t *at = (const uint8_t *)p;
    if ((uintptr_t)at + n < (uintptr_t)at) return 0; // wraps the address space
    while (n > 0) {
        uint32_t chunk = n < sizeof scratch ? n : (uint32_t)sizeof scratch;
        if (!portPtrRead(scratch, at, chunk)) return 0;
        at += chunk;
        n -= chunk;
    }
    return 1;
}

// --- Module table ------------------------------------------------------------------------------

#define PORT_MODULE_MAX 512
#define PORT_MODULE_NAME_MAX 48

typedef struct PortModuleRange {
    uintptr_t lo, hi; // [lo, hi)
    uintptr_t base;   // where the file's offset 0 lies
    char name[PORT_MODULE_NAME_MAX];
} PortModuleRange;

static PortModuleRange sModules[PORT_MODULE_MAX];
static std::atomic<int> sModuleCount{0};
static std::atomic<bool> sModuleBusy{false};

static const char *portParseHex(const char *p, uintptr_t *out) {
    uintptr_t v = 0;
    for (;; p++) {
        int d;
        if (*p >= '0' && *p <= '9') d = *p - '0';
        else if (*p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
        else break;
        v = v * 16 + (uintptr_t)d;
    }
    *out = v;
    return p;
}

// One line of /proc/self/maps: "lo-hi perms offset dev inode   path".
static void portModuleLine(const char *line, int *count) {
    uintptr_t lo, hi, off = 0;
    const char *p = portParseHex(line, &lo);
    if (*p != '-') return;
    p = portParseHex(p + 1, &hi);
    for (int field = 0; field < 4; field++) { // perms, offset, dev, inode
        while (*p == ' ') p++;
        if (field == 1) p = portParseHex(p, &off);
        while (*p && *p != ' ') p++;
    }
    while (*p == ' ') p++;
    if (*p == '\0') return; // anonymous memory
    if (*p == '[' && strncmp(p, "[vdso]", 6) != 0) return; // heap, stack: no module
    const char *base = p;
    for (const char *q = p; *q; q++) {
        if (*q == '/') base = q + 1;
    }
    if (*count >= PORT_MODULE_MAX) return;
    PortModuleRange *m = &sModules[*count];
    m->lo = lo;
    m->hi = hi;
    m->base = lo - off;
    size_t n = strlen(base);
    if (n >= PORT_MODULE_NAME_MAX) n = PORT_MODULE_NAME_MAX - 1;
    memcpy(m->name, base, n);
    m->name[n] = '\0';
    (*count)++;
}

void portModulesRefresh(void) {
    bool expected = false;
    if (!sModuleBusy.compare_exchange_strong(expected, true)) return;
    int saved = errno;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        static char buf[4096];
        static char line[1024];
        size_t lineLen = 0;
        bool lineLong = false;
        int count = 0;
        sModuleCount.store(0);
        for (;;) {
            ssize_t r = read(fd, buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            for (ssize_t i = 0; i < r; i++) {
                if (buf[i] != '\n') {
                    if (lineLen + 1 < sizeof line) line[lineLen++] = buf[i];
                    else lineLong = true;
                    continue;
                }
                line[lineLen] = '\0';
                if (!lineLong) portModuleLine(line, &count);
                lineLen = 0;
                lineLong = false;
            }
        }
        close(fd);
        sModuleCount.store(count);
    }
    errno = saved;
    sModuleBusy.store(false);
}

const char *portModuleFor(uintptr_t addr, uintptr_t *offset) {
    int n = sModuleCount.load();
    for (int i = 0; i < n; i++) {
        const PortModuleRange *m = &sModules[i];
        if (addr >= m->lo && addr < m->hi) {
            if (offset) *offset = addr - m->base;
            return m->name;
        }
    }
    if (offset) *offset = addr;
    return "?";
}

// --- Thread pointer across a handler ------------------------------------------------------

uintptr_t portSignalTlsSelf(void) {
    uintptr_t self;
    __asm__ volatile("movl %%gs:0, %0" : "=r"(self)); // the thread block points at itself
    return self;
}

// Left out of the address sanitizer's checks: it runs on the signal stack,
// where the sanitizer's frame bookkeeping under the emulator takes this
// frame for a damaged one and ends the process with a failed check of its
// own. The descriptor is zeroed in place, not through the intercepted memset.
__attribute__((no_sanitize_address)) void portSignalTlsRestore(uintptr_t self) {
    unsigned short gs;
    __asm__ volatile("movw %%gs, %0" : "=r"(gs));
    struct user_desc d = {};
    d.entry_number = gs >> 3;
    int saved = errno;
    // On a real kernel the entry is this thread's own and already right.
    if (syscall(SYS_get_thread_area, &d) == 0 && d.base_addr != self) {
        d.base_addr = (unsigned int)self;
        syscall(SYS_set_thread_area, &d);
    }
    errno = saved;
}

// --- Frame-pointer walk ----------------------------------------------------------------------

int portCrashWalkChain(uintptr_t frame, int max, void (*line)(int index, uintptr_t ret, void *ctx), void *ctx) {
    int n = 0;
    while (n < max) {
        uint32_t words[2]; // saved frame pointer, return address
        if (!portPtrRead(words, (const void *)frame, sizeof words)) break;
        if (words[1] == 0) break;
        line(n, words[1], ctx);
        n++;
        if (words[0] <= frame) break; // the chain must climb the stack
        frame = words[0];
    }
    return n;
}

static void portCrashChainLine(int, uintptr_t ret, void *) {
    uintptr_t off;
    const char *mod = portModuleFor(ret, &off);
    crashPrintf("  0x%08lx (%s+0x%lx)\n", (unsigned long)ret, mod, (unsigned long)off);
}

static void portFirstChanceLine(int index, uintptr_t ret, void *) {
    crashPrintf("   #%d 0x%08lx\n", index, (unsigned long)ret);
}

// --- Exception kinds ---------------------------------------------------------------------------

// The report names the fault with the familiar Windows exception codes, chosen
// from the signal and its si_code (the signal itself follows on the next line).
#define PORT_EXC_ACCESS_VIOLATION 0xC0000005u
#define PORT_EXC_IN_PAGE_ERROR 0xC0000006u
#define PORT_EXC_ILLEGAL_INSTRUCTION 0xC000001Du
#define PORT_EXC_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define PORT_EXC_FLT_INEXACT_RESULT 0xC000008Fu
#define PORT_EXC_FLT_INVALID_OPERATION 0xC0000090u
#define PORT_EXC_FLT_OVERFLOW 0xC0000091u
#define PORT_EXC_FLT_UNDERFLOW 0xC0000093u
#define PORT_EXC_INT_DIVIDE_BY_ZERO 0xC0000094u
#define PORT_EXC_INT_OVERFLOW 0xC0000095u
#define PORT_EXC_PRIV_INSTRUCTION 0xC0000096u

uint32_t portCrashCode(int sig, int code) {
    switch (sig) {
    case SIGSEGV:
        return PORT_EXC_ACCESS_VIOLATION;
    case SIGBUS:
        return PORT_EXC_IN_PAGE_ERROR;
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? PORT_EXC_PRIV_INSTRUCTION : PORT_EXC_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return PORT_EXC_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return PORT_EXC_INT_OVERFLOW;
        case FPE_FLTDIV: return PORT_EXC_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return PORT_EXC_FLT_OVERFLOW;
        case FPE_FLTUND: return PORT_EXC_FLT_UNDERFLOW;
        case FPE_FLTRES: return PORT_EXC_FLT_INEXACT_RESULT;
        default: return PORT_EXC_FLT_INVALID_OPERATION;
        }
    default:
        return 0;
    }
}

static const char *portSignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
    }
}

static bool portIsAccessFault(int sig) { return sig == SIGSEGV || sig == SIGBUS; }

// Page-fault error code bit 1: the access was a write.
#define PORT_PF_WRITE 0x2

static const char *portAccessKind(const ucontext_t *uc) {
    return (uc->uc_mcontext.gregs[REG_ERR] & PORT_PF_WRITE) ? "WRITE" : "READ";
}

// --- The report --------------------------------------------------------------------------------

static std::atomic<int32_t> sFirstChanceCount{0};

long portFirstChanceAV(int sig, const siginfo_t *info, const ucontext_t *uc) {
    if (!portIsAccessFault(sig)) return 0;
    if (sFirstChanceCount.fetch_add(1) + 1 > PORT_FIRSTCHANCE_MAX) return 0;
    const greg_t *r = uc->uc_mcontext.gregs;
    crashPrintf("qv: AV(first-chance) %s 0x%08lx eip=0x%08lx frame=%u\n", portAccessKind(uc),
                (unsigned long)(uintptr_t)info->si_addr, (unsigned long)(uint32_t)r[REG_EIP], g_PortFramesPumped);
    portCrashWalkChain((uint32_t)r[REG_EBP], PORT_FIRSTCHANCE_CHAIN_MAX, portFirstChanceLine, nullptr);
    return 0;
}

int portUnwindFromSignal(uintptr_t eip, uintptr_t *out, int max) {
    // glibc's walk starts in the handler itself: the frames up to the signal
    // trampoline come first and are skipped.
    void *frames[PORT_UNWIND_MAX + 16];
    int n = backtrace(frames, (int)(sizeof frames / sizeof frames[0]));
    int first = -1;
    for (int i = 0; i < n && first < 0; i++) {
        if ((uintptr_t)frames[i] == eip) first = i;
    }
    if (first < 0) return 0; // the walk did not reach the interrupted instruction
    int k = 0;
    for (int i = first; i < n && k < max && frames[i] != nullptr; i++) out[k++] = (uintptr_t)frames[i];
    return k;
}

// The unwinder's walk (tables, not frame pointers), from the faulting
// instruction.
static void portCrashUnwind(uintptr_t eip) {
    uintptr_t frames[PORT_CRASH_STACKWALK_MAX];
    int n = portUnwindFromSignal(eip, frames, PORT_CRASH_STACKWALK_MAX);
    for (int k = 0; k < n; k++) crashPrintf("  #%d 0x%08llx\n", k, (unsigned long long)frames[k]);
}

long portSehHandler(int sig, const siginfo_t *info, const ucontext_t *uc) {
    const greg_t *r = uc->uc_mcontext.gregs;
    uint32_t eip = (uint32_t)r[REG_EIP];
    portModulesRefresh();
    crashPrintf("\nqv: EXCEPTION 0x%08lx (menu=%d stage=%d frame=%u)\n", (unsigned long)portCrashCode(sig, info->si_code),
                portCrashCurrentMenu(), portCrashMainStageNum(), g_PortFramesPumped);
    crashPrintf("  signal %s (%d, code %d)\n", portSignalName(sig), sig, info->si_code);
    if (portIsAccessFault(sig)) {
        crashPrintf("  %s of address 0x%08lx at eip 0x%08lx\n", portAccessKind(uc),
                    (unsigned long)(uintptr_t)info->si_addr, (unsigned long)eip);
    }
    crashPrintf("  eax=%08lx ebx=%08lx ecx=%08lx edx=%08lx esi=%08lx edi=%08lx ebp=%08lx esp=%08lx\n",
                (unsigned long)(uint32_t)r[REG_EAX], (unsigned long)(uint32_t)r[REG_EBX],
                (unsigned long)(uint32_t)r[REG_ECX], (unsigned long)(uint32_t)r[REG_EDX],
                (unsigned long)(uint32_t)r[REG_ESI], (unsigned long)(uint32_t)r[REG_EDI],
                (unsigned long)(uint32_t)r[REG_EBP], (unsigned long)(uint32_t)r[REG_ESP]);
    uint32_t arenaSize = 0;
    void *arena = portMempArenaPeek(&arenaSize);
    crashPrintf("  memp arena: %p + 0x%08lx\n", arena, (unsigned long)arenaSize);
    crashPrintf("  D_8002A7D0=%lu vorl0=%p vorl1=%p vorl2=%p gb0=%p gb1=%p backdrop=%p jarn=%p\n",
                (unsigned long)(uint32_t)g_IntroMatrixIndex, (void *)g_IntroLogoMatrices[0],
                (void *)g_IntroLogoMatrices[1], (void *)g_IntroLogoMatrices[2], (void *)g_IntroGunbarrelMatrices[0],
                (void *)g_IntroGunbarrelMatrices[1], (void *)g_IntroBackdropMatrices, (void *)g_IntroHeroMatrices);
    crashPrintf("qv: StackWalk64 backtrace:\n");
    portCrashUnwind(eip);
    uintptr_t off;
    const char *mod = portModuleFor(eip, &off);
    crashPrintf("qv: EBP-chain backtrace (eip 0x%08lx first):\n  0x%08lx (%s+0x%lx)\n", (unsigned long)eip,
                (unsigned long)eip, mod, (unsigned long)off);
    portCrashWalkChain((uint32_t)r[REG_EBP], PORT_CRASH_CHAIN_MAX, portCrashChainLine, nullptr);
    // Last, since a stream caught mid-update may fault: the report is out.
    crashFlushStd();
    return 1;
}

// The thread writing the report; a fault inside the report ends the process
// at once, a fault of another thread meanwhile waits for the first report.
static std::atomic<pid_t> sCrashTid{0};

// Realigned on entry: the handlers use SSE and some emulators deliver signals
// on a stack aligned to 8 bytes only.
__attribute__((force_align_arg_pointer)) void portCrashHandler(int sig, siginfo_t *info, void *ctx) {
    pid_t self = (pid_t)syscall(SYS_gettid);
    pid_t none = 0;
    if (!sCrashTid.compare_exchange_strong(none, self)) {
        if (none == self) _exit(PORT_CRASH_EXIT_CODE);
        for (int i = 0; i < 100; i++) {
            struct timespec ts = {0, 50 * 1000 * 1000};
            nanosleep(&ts, nullptr);
        }
        _exit(PORT_CRASH_EXIT_CODE);
    }
    const ucontext_t *uc = (const ucontext_t *)ctx;
    portFirstChanceAV(sig, info, uc);
    portSehHandler(sig, info, uc);
    _exit(PORT_CRASH_EXIT_CODE);
}
