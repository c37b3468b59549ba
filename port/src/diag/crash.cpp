// Installing the crash and stall diagnostics, the watchpoints, and the
// fatal-error exit.
#include "crash_internal.h"
#include "pcsched.h"
#include "port_console.h"
#include "port_env.h"
#include "port_paths.h"

#include <errno.h>
#include <execinfo.h>
#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

void sysFatalError(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fputs("qv: FATAL: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    fflush(nullptr);
    exit(1);
}

// --- Watchpoints ----------------------------------------------------------------------

uintptr_t s_WatchAddr[PORT_WATCH_SLOTS];

// QV_WATCH without addresses: no address is worth watching by default yet, so
// each slot is 0 and arming only tells whether watchpoints work here.
static const uintptr_t kPortWatchDefault[PORT_WATCH_SLOTS] = {0, 0, 0, 0};

static int sWatchFd[PORT_WATCH_SLOTS] = {-1, -1, -1, -1};

int portWatchParse(const char *text, uintptr_t out[PORT_WATCH_SLOTS]) {
    int given = 0;
    const char *p = text;
    while (given < PORT_WATCH_SLOTS && *p) {
        char *end;
        unsigned long v = strtoul(p, &end, 16);
        while (*end == ' ') end++;
        if (end == p || (*end != ',' && *end != '\0')) return -1;
        out[given++] = (uintptr_t)v;
        p = *end == ',' ? end + 1 : end;
    }
    for (int i = given; i < PORT_WATCH_SLOTS; i++) out[i] = given > 0 ? out[0] : 0;
    return given;
}

// si_perf_data: the kernel's siginfo carries the event's sig_data right
// after the fault address; glibc's headers do not name it yet.
#define PORT_SI_PERF_DATA_OFFSET 16
static_assert(offsetof(siginfo_t, si_addr) + sizeof(void *) == PORT_SI_PERF_DATA_OFFSET,
              "the perf data follows the fault address");
#ifndef TRAP_PERF
#define TRAP_PERF 6
#endif

void *portWatchArmThread(void *block) {
    pid_t tid = *(pid_t *)block;
    free(block);
    int opened = 0;
    int err = 0;
    for (int i = 0; i < PORT_WATCH_SLOTS; i++) {
        // Slots on one address share its event: one write is one signal (a
        // second SIGTRAP pending at once would be lost), and the handler
        // reports every slot of that address, as each would have hit.
        bool shared = false;
        for (int j = 0; j < i; j++) shared |= s_WatchAddr[j] == s_WatchAddr[i];
        if (shared) {
            opened++;
            continue;
        }
        struct perf_event_attr attr;
        memset(&attr, 0, sizeof attr);
        attr.type = PERF_TYPE_BREAKPOINT;
        attr.size = sizeof attr;
        attr.bp_type = HW_BREAKPOINT_W;
        attr.bp_addr = (uint64_t)s_WatchAddr[i];
        attr.bp_len = HW_BREAKPOINT_LEN_4;
        attr.sample_period = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        attr.sigtrap = 1; // a synchronous SIGTRAP on the writing thread
        attr.remove_on_exec = 1;
        attr.sig_data = (uint64_t)i;
        int fd = (int)syscall(SYS_perf_event_open, &attr, tid, -1, -1, PERF_FLAG_FD_CLOEXEC);
        if (fd < 0) {
            err = errno;
            break;
        }
        sWatchFd[i] = fd;
        opened++;
    }
    if (opened == PORT_WATCH_SLOTS) {
        portConLogf("qv: WATCH armed on %p %p %p %p\n", (void *)s_WatchAddr[0], (void *)s_WatchAddr[1],
                    (void *)s_WatchAddr[2], (void *)s_WatchAddr[3]);
    } else {
        for (int i = 0; i < opened; i++) {
            if (sWatchFd[i] >= 0) close(sWatchFd[i]);
            sWatchFd[i] = -1;
        }
        portConLogf("qv: WATCH arm failed (perf_event_open err %lu)\n", (unsigned long)err);
    }
    return nullptr;
}

long portWatchHandler(int sig, const siginfo_t *info, ucontext_t *uc) {
    if (sig != SIGTRAP || info->si_code != TRAP_PERF) return 0;
    unsigned long slot;
    memcpy(&slot, (const char *)info + PORT_SI_PERF_DATA_OFFSET, sizeof slot);
    if (slot >= PORT_WATCH_SLOTS) return 0;
    uint32_t value = 0;
    portPtrRead(&value, (const void *)s_WatchAddr[slot], sizeof value);
    // The event is the first slot's of its address; the later slots of that
    // address hit on the same write.
    for (unsigned long k = slot; k < PORT_WATCH_SLOTS; k++) {
        if (s_WatchAddr[k] != s_WatchAddr[slot]) continue;
        crashErrPrintf("qv: WATCH dr%d %p=0x%08lx written, eip after=0x%08lx (menu=%d frame=%u)\n", (int)k,
                       (void *)s_WatchAddr[k], (unsigned long)value,
                       (unsigned long)(uint32_t)uc->uc_mcontext.gregs[REG_EIP], portCrashCurrentMenu(),
                       g_PortFramesPumped);
    }
    return -1;
}

__attribute__((force_align_arg_pointer)) static void portWatchSignal(int sig, siginfo_t *info, void *ctx) {
    uintptr_t tls = portSignalTlsSelf();
    if (portWatchHandler(sig, info, (ucontext_t *)ctx) != 0) {
        portSignalTlsRestore(tls);
        return;
    }
    // Not a watchpoint: the trap keeps its default meaning.
    signal(SIGTRAP, SIG_DFL);
    raise(SIGTRAP);
}

static void portWatchInstall(void) {
    const char *list = portEnvGet("QV_WATCH_ADDR");
    if (list && list[0]) {
        if (portWatchParse(list, s_WatchAddr) <= 0) {
            portConLogf("qv: WATCH: QV_WATCH_ADDR '%s' is not a list of hexadecimal addresses - watchpoints stay off\n",
                        list);
            return;
        }
    } else {
        memcpy(s_WatchAddr, kPortWatchDefault, sizeof s_WatchAddr);
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = portWatchSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTRAP, &sa, nullptr);

    pid_t *block = (pid_t *)malloc(sizeof(pid_t));
    if (!block) return;
    *block = (pid_t)syscall(SYS_gettid);
    pthread_t arm;
    if (portThreadStart(&arm, false, portWatchArmThread, block) != 0) {
        free(block);
        return;
    }
    pthread_join(arm, nullptr);
}

// --- Signal stacks of threads ------------------------------------------------------------

// Each thread's own stack for the fatal handlers, so that a stack overflow is
// reported too; a guard page below it turns an overrun of the handler into a
// fault instead of a write into the neighbouring mapping.
#define PORT_ALTSTACK_SIZE (64 * 1024)

static pthread_key_t sAltStackKey;
static pthread_once_t sAltStackOnce = PTHREAD_ONCE_INIT;

static size_t portPageSize(void) {
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? (size_t)page : 4096;
}

// Runs when a thread that took a stack ends: off first, then unmapped.
static void portAltStackRelease(void *block) {
    stack_t off;
    memset(&off, 0, sizeof off);
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(block, portPageSize() + PORT_ALTSTACK_SIZE);
}

static void portAltStackKeyMake(void) { pthread_key_create(&sAltStackKey, portAltStackRelease); }

void portThreadSignalStack(void) {
    stack_t cur;
    if (sigaltstack(nullptr, &cur) == 0 && !(cur.ss_flags & SS_DISABLE)) return;
    size_t guard = portPageSize();
    void *block = mmap(nullptr, guard + PORT_ALTSTACK_SIZE, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (block == MAP_FAILED) return;
    mprotect(block, guard, PROT_NONE);
    stack_t ss;
    memset(&ss, 0, sizeof ss);
    ss.ss_sp = (uint8_t *)block + guard;
    ss.ss_size = PORT_ALTSTACK_SIZE;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(block, guard + PORT_ALTSTACK_SIZE);
        return;
    }
    pthread_once(&sAltStackOnce, portAltStackKeyMake);
    pthread_setspecific(sAltStackKey, block);
}

typedef struct PortThreadBody {
    void *(*body)(void *);
    void *arg;
} PortThreadBody;

static void *portThreadTrampoline(void *block) {
    PortThreadBody b = *(PortThreadBody *)block;
    free(block);
    portThreadSignalStack();
    return b.body(b.arg);
}

int portThreadStart(pthread_t *thread, bool detached, void *(*body)(void *), void *arg) {
    PortThreadBody *b = (PortThreadBody *)malloc(sizeof *b);
    if (!b) return ENOMEM;
    b->body = body;
    b->arg = arg;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t t;
    int rc = pthread_create(&t, &attr, portThreadTrampoline, b);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        free(b);
        return rc;
    }
    if (thread) *thread = t;
    return 0;
}

// --- Install -----------------------------------------------------------------------------

static void portCrashOn(int sig) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = portCrashHandler;
    // NODEFER: a fault inside the report reaches the handler again, which ends
    // the process with the crash exit code instead of the kernel's default.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

static int portStallPeriodFromEnv(void) {
    const char *v = portEnvGet("QV_STALL_PERIOD_MS");
    if (!v || !v[0]) return PORT_STALL_PERIOD_MS;
    int ms = atoi(v);
    return ms > 0 ? ms : PORT_STALL_PERIOD_MS;
}

void portCrashInstall(void) {
    // Everything the handlers need is prepared now: they may not build paths,
    // read files through stdio or load the unwinder's library.
    // Data/Logs/crash.log; the folders are made at the first crash line.
    char path[PORT_PATH_MAX];
    snprintf(path, sizeof path, "%sData/Logs/crash.log", portRootDir());
    crashSetLogPath(path);
    portModulesRefresh();
    void *warm[2];
    backtrace(warm, 2);
    portThreadSignalStack();

    portCrashOn(SIGSEGV);
    portCrashOn(SIGBUS);
    // The crash report runs inside the same handler: a fault that reaches no
    // handler ends up there.
    const char *watchList = portEnvGet("QV_WATCH_ADDR");
    if ((watchList && watchList[0]) || portEnvOn("QV_WATCH")) portWatchInstall();
    if (!portEnvOn("QV_NOSTALLDUMP")) {
        portStallSetTiming(portStallPeriodFromEnv(), PORT_STALL_SAMPLE_GAP_MS);
        portStallInstallSampler();
        portStallStart(pthread_self());
    }
    // The first-chance logger runs first inside the fault handler.
    portCrashOn(SIGFPE);
    portCrashOn(SIGILL);
}
