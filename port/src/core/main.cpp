// The program's entry: puts the log and the output streams in order, installs
// the diagnostics, reserves the high-memory arenas, loads the ROM image, opens
// the window and hands over to the console-style main procedure.
#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_input.h"
#include "port_mem.h"
#include "port_paths.h"
#include "port_video.h"
#include "pcsched.h"
#include "romdata.h"
#include "console/os.h"
#include "mainproc.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Whether standard error should be sent to Data/Logs/qv_direct.log: only
// when it leads nowhere a person would read (closed, /dev/null, a journal
// socket), never when it is a terminal, a file or a pipe.
static bool portShouldRedirect(void) {
    struct stat st;
    if (portEnvOn("QV_NODIRECTLOG")) return false;
    if (fstat(STDERR_FILENO, &st) != 0) return true;
    if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) return false;
    if (S_ISCHR(st.st_mode)) return !isatty(STDERR_FILENO);
    return true;
}

static void portRouteOutput(void) {
    if (!portShouldRedirect()) return;
    char path[PORT_PATH_MAX];
    snprintf(path, sizeof path, "%s", portLogPath("qv_direct.log"));
    FILE *probe = fopen(path, "a");
    if (!probe) {
        portConLogf("qv: cannot write %s - output stays in this window\n", path);
        return;
    }
    fclose(probe);
    portConLogf("qv: output goes to %s (this window stays blank)\n", path);
    fflush(stderr);
    if (!freopen(path, "w", stderr)) {
        freopen("/dev/tty", "w", stderr);
        portConLogf("qv: cannot write %s - output stays in this window\n", path);
        return;
    }
    setvbuf(stderr, nullptr, _IONBF, 0);
    if (fileno(stdout) < 0 || fcntl(fileno(stdout), F_GETFD) < 0) {
        freopen("/dev/null", "w", stdout);
    } else if (dup2(fileno(stderr), fileno(stdout)) >= 0) {
        setvbuf(stdout, nullptr, _IONBF, 0);
    }
    portConLogf("qv: direct launch (no console): output -> %s\n", path);
    portConLogf("qv: root: %s\n", portRootDir()[0] ? portRootDir() : "(cwd)");
}

static void portRunPadTools(void) {
    const char *v;
    if (portEnvOn("QV_LISTPADS")) portInputListPadsAndExit();
    if ((v = portEnvGet("QV_CAPTUREPAD"))) portInputCapturePadAndExit(v);
    if ((v = portEnvGet("QV_CALIBRATE"))) portInputCalibratePadAndExit(v);
    if ((v = portEnvGet("QV_RUMBLETEST"))) portInputRumbleTestAndExit(v);
}

// An overlay injected into the process changes timing and input; say so.
static bool portSteamOverlayLoaded(void) {
    FILE *f = fopen("/proc/self/maps", "r");
    if (!f) return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) found = strstr(line, "gameoverlayrenderer") != nullptr;
    fclose(f);
    return found;
}

int main(int argc, char **argv) {
    portQuitSignalsDefault();
    portConInit();
    portRootInit();
    portMigrateIni();
    portRunPadTools();
    portRouteOutput();
    portCrashInstall();
    portPaceWarpInit();

    if (portEnvOn("QV_STALLTEST")) {
        portConLogf("qv: QV_STALLTEST: parking the main thread\n");
        for (;;) sleep(1);
    }

    u32 arenaSize = 0;
    portGetMempArena(&arenaSize);
    portAllocHighReserve();

    portConLogf("qv: steam overlay: %s\n", portSteamOverlayLoaded() ? "INJECTED (gameoverlayrenderer.so)" : "no");
    printf("qvk42 pc port: booting (QV_FRAMES=n limits the run)\n");
    fflush(stdout);

    romdataInit(argc, argv);
    osInitialize();
    portAnimDataInit();
    videoInit();
    portQuitSignalsToWindow();
    mainproc();

    portStallStandDown();
    printf("qvk42 pc port: game loop returned - clean exit\n");
    return 0;
}
