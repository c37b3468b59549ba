// Video start-up: reads the settings, opens the window and its GL context
// through the renderer, applies the picture settings and starts the render
// thread. Also the per-frame scene markers and the aspect they decide, focus,
// the error box and the quit request.
#include "video_internal.h"

#include "port_console.h"
#include "port_crash.h"
#include "port_env.h"
#include "port_input.h"
#include "port_net_lobby.h"
#include "port_settings.h"
#include "settings/settings_internal.h"
#include "gfx/gfx_pc.h"
#include "gfx/gfx_sdl2.h"
#include "game/core/frametiming.h"

#include <SDL.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Scene setters stamp marks with the current frame number, and the aspect queries honour a mark
// for only a few frames, so a scene that stops marking itself lapses without being told. The frame
// builder in video_frame.cpp reads the resulting pin, low resolution and pillarbox values on the
// main thread, then advances the counter. Start-up is order-bound: settings and overrides are
// settled before the window and context exist, the render thread starts after the context work,
// and the init-done flag is set last.
#define VIDEO_TITLE_MAX 128
#define VIDEO_DEFAULT_W 640
#define VIDEO_DEFAULT_H 480
#define VIDEO_DEFAULT_POS 100
#define VIDEO_ANISO_MAX 16
// A mark made at frame 10 still counts at frame 12 and has lapsed at 13.
#define SCENE_RECENT_FRAMES 2u
// As a multiple of 4:3, so 6.0 is reached by a window eight times as wide as it is high.
#define WIDE_MAX 6.0f
#define ASPECT_MILLI_MIN 1333
#define ASPECT_MILLI_MAX 4000

// Advanced by the main thread once per drawn or posted frame. Ages are unsigned differences, so
// they stay right when the counter wraps.
uint32_t s_FrameNum;

static s32 s_SceneWide, s_SceneMp, s_ScenePillar;
static uint32_t s_SceneWideFrame, s_SceneMpFrame, s_ScenePillarFrame, s_SceneMissionFrame;
// Zero is a real frame number, so without this flag the first frames would pass for a mission
// scene before anything had marked one. The other marks need no flag because their value must also
// be nonzero.
static bool sSceneMissionSet;

// --- Scene markers -------------------------------------------------------------------------

static bool sceneRecent(uint32_t frame) { return s_FrameNum - frame <= SCENE_RECENT_FRAMES; }

// Either value refreshes the mission stamp, since the call itself shows a mission scene is
// running. Passing 0 ends the wide state at once instead of letting it age out.
void portSetSceneWide(int wide) {
    s_SceneMissionFrame = s_FrameNum;
    sSceneMissionSet = true;
    s_SceneWide = wide;
    if (wide) s_SceneWideFrame = s_FrameNum;
}

void portSetSceneMp(int mp) {
    s_SceneMp = mp;
    if (mp) s_SceneMpFrame = s_FrameNum;
}

void portSetScenePillar(int on) {
    s_ScenePillar = on;
    if (on) s_ScenePillarFrame = s_FrameNum;
}

int videoMissionSceneRecent(void) { return sSceneMissionSet && sceneRecent(s_SceneMissionFrame) ? 1 : 0; }

static bool netLockInLobby(void) { return s_NetLockOn && portNetInLobby(); }

// The sizes are zeroed before the checks because portScreenAspectMilli ignores the result and
// relies on h being 0 on failure.
static bool windowSize(uint32_t *w, uint32_t *h) {
    *w = *h = 0;
    if (!s_VideoInitDone || !gfx_wapi) return false;
    int32_t x = 0, y = 0;
    gfx_wapi->get_dimensions(w, h, &x, &y);
    return true;
}

// Mode 2 pillarboxes every frame. Otherwise the setting or a locked lobby only permits it, and a
// recent pillar mark is still needed.
bool portPillarboxFrame(void) {
    if (s_CfgWidescreen == 2) return true;
    if (!(s_CfgMpPillarbox || netLockInLobby())) return false;
    return s_ScenePillar && sceneRecent(s_ScenePillarFrame);
}

// The lobby's locked aspect comes first, so neither the local window nor the widescreen setting
// can change it.
float portWideFactor(void) {
    if (netLockInLobby()) {
        // 0.75 is the inverse of 4:3: a locked 16:9 gives about 1.333, and anything narrower than
        // 4:3 gives 1.
        float f = 0.75f * s_NetLockAspect;
        return f > 1.0f ? f : 1.0f;
    }
    uint32_t w, h;
    // The order matters: w and h are unset until windowSize has run, and the zero test guards the
    // division below.
    if (s_CfgWidescreen == 0 || !windowSize(&w, &h) || h == 0 || portPillarboxFrame()) return 1.0f;
    float f = (float)w / (float)h * 0.75f;
    return f < 1.0f ? 1.0f : f > WIDE_MAX ? WIDE_MAX : f;
}

float portFrameWideFactor(void) {
    return (s_SceneWide && sceneRecent(s_SceneWideFrame)) ? portWideFactor() : 1.0f;
}

float portPillarboxAspect(void) { return netLockInLobby() ? s_NetLockAspect : 4.0f / 3.0f; }

int32_t portScreenAspectMilli(void) {
    uint32_t w, h;
    windowSize(&w, &h);
    if (s_CfgWidescreen == 0 || s_CfgWidescreen == 2 || s_CfgMpPillarbox || h == 0) return ASPECT_MILLI_MIN;
    // The drawing thread writes it at every frame start.
    uint32_t drawn = __atomic_load_n(&gfx_real_window_width, __ATOMIC_RELAXED);
    // The drawn width is zero until a frame has started, so the window's own width stands in.
    uint32_t real = drawn ? drawn : w;
    // Widened to 64 bits before multiplying. 1920 by 1080 gives 1777, cut down rather than
    // rounded.
    int64_t m = (int64_t)real * 1000 / h;
    return (int32_t)(m < ASPECT_MILLI_MIN ? ASPECT_MILLI_MIN : m > ASPECT_MILLI_MAX ? ASPECT_MILLI_MAX : m);
}

void videoFramePinLowRes(int viY, uint32_t *pin, uint32_t *lowRes) {
    float f = portWideFactor();
    // The margin absorbs float rounding and near-4:3 windows: 1025 by 768 gives about 1.00098 and
    // still counts as not wide.
    uint32_t p = f > 1.001f ? 2u : 0u;
    if (s_SceneWide && sceneRecent(s_SceneWideFrame)) {
        p = f > 1.001f ? 1u : 0u;
        // A recent multiplayer mark cancels the pin, but only inside a wide scene; elsewhere the
        // value chosen above stands.
        if (s_SceneMp && sceneRecent(s_SceneMpFrame)) p = 0;
    }
    *pin = p;
    // The explicit line count wins, but only in mission scenes; outside them the view height can
    // still apply. That height must be positive because the cast would turn a negative one into a
    // huge count.
    if (s_CfgLowRes && videoMissionSceneRecent())
        *lowRes = (uint32_t)s_CfgLowRes;
    else if (s_CfgP64Aa && viY > 0)
        *lowRes = (uint32_t)viY;
    else
        *lowRes = 0;
}

// --- Window services -----------------------------------------------------------------------

bool videoHasFocus(void) {
    const char *v = portEnvGet("QV_ASSUMEFOCUS");
    if (v && v[0] && v[0] != '0') return true;
    if (!s_VideoInitDone || !gfx_wapi || !gfx_wapi->get_window_handle) return false;
    SDL_Window *w = (SDL_Window *)gfx_wapi->get_window_handle();
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void videoOnFullscreenChanged(bool on) {
    if (!on) {
        s_CfgFullscreen = 0;
        return;
    }
    // Window manager mode 1 is exclusive and is stored as 2, the value videoInit tests for; other
    // fullscreen is stored as 1.
    bool exclusive = gfx_wapi && gfx_wapi->get_fullscreen_flag_mode && gfx_wapi->get_fullscreen_flag_mode() == 1;
    s_CfgFullscreen = exclusive ? 2 : 1;
}

void portShowErrorBox(const char *title, const char *text) {
    const char *frames = portEnvGet("QV_FRAMES");
    // The box blocks until dismissed, which would hang a run with nobody to close it.
    if (portEnvOn("QV_NOMSGBOX") || (frames && frames[0])) return;
    // The stall watchdog must not end the game while the player reads it.
    portStallModalBegin();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
    portStallModalEnd();
}

void portRequestQuit(void) {
    SDL_Event e;
    memset(&e, 0, sizeof e);
    // SDL copies the event into its queue, so a local is enough.
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// A quit asked by signal (the session ending, Ctrl-C in a terminal, a test
// run that has seen what it waited for) is only noted by the handler and
// taken by the window's event poll, the same quit as closing the window.
// SDL's own handler would do the same, but it returns without putting the
// thread pointer back, which under the i386 user-mode emulator leaves the
// interrupted thread with another thread's current GL context: its next
// shader fails to compile.
static volatile sig_atomic_t sQuitSignalled;

static void portQuitSignal(int) {
    // Taken before anything else and put back last, so the interrupted thread resumes with its own
    // thread pointer.
    const uintptr_t tls = portSignalTlsSelf();
    sQuitSignalled = 1;
    portSignalTlsRestore(tls);
}

// SDL reads this hint when its event subsystem starts, so it has to be set before then.
void portQuitSignalsDefault(void) { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

void portQuitSignalsToWindow(void) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = portQuitSignal;
    // System calls interrupted by the signal are resumed where possible instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool portQuitSignalled(void) { return sQuitSignalled != 0; }

// --- Start-up ---------------------------------------------------------------------------------

static void videoWindowTitle(char *out, size_t n) {
    const char *ver = portVersionString();
    if (ver && ver[0])
        snprintf(out, n, "KeldarothMP %s", ver);
    else
        snprintf(out, n, "KeldarothMP - %s - Build %s", portPlatformName(), portBuildString());
}

// QV_WINDOW as "<w>x<h>", both positive.
static void videoWindowOverride(void) {
    const char *v = portEnvGet("QV_WINDOW");
    int w = 0, h = 0;
    // "800x600" replaces both sizes; "800" parses only one number and leaves the configured size
    // alone.
    if (v && sscanf(v, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
        s_CfgWindowW = w;
        s_CfgWindowH = h;
    }
}

static void videoEnvOverrides(void) {
    if (const char *v = portEnvGet("QV_P64AA")) s_CfgP64Aa = v[0] != '0';
    videoApplyAa();
    gfx_anisotropy = (uint32_t)(s_CfgAnisotropy < 1 ? 1 : s_CfgAnisotropy > VIDEO_ANISO_MAX ? VIDEO_ANISO_MAX
                                                                                            : s_CfgAnisotropy);
    gfx_filter_2d = s_CfgFilter2D != 0;
    if (const char *v = portEnvGet("QV_LOWRES")) s_CfgLowRes = videoLowResLines(v);
    if (const char *v = portEnvGet("QV_ROOMCACHE")) {
        int m = atoi(v);
        // Modes outside 0 to 2 fall back to 0 rather than to the nearest one.
        s_CfgRoomCache = (m < 0 || m > 2) ? 0 : m;
    }
    portRoomCacheSetMode(s_CfgRoomCache);
    if (const char *v = portEnvGet("QV_TRIHOIST")) s_CfgTriHoist = v[0] != '0';
    gfx_tri_hoist = s_CfgTriHoist;
    portConLogf("qv: video: room_cache=%d tri_hoist=%d\n", (int)s_CfgRoomCache, (int)s_CfgTriHoist);
    const char *mip = portEnvGet("QV_HWMIPMAPS");
    // -1 means no override. Text that is not a number reads as 0 and so turns mipmaps off.
    s_CfgHwMipmapsOverride = mip ? (atoi(mip) != 0 ? 1 : 0) : -1;
    gfx_mipmaps = videoMipmapMode();
}

void videoInit(void) {
    portOptCaptureDefaults();
    videoLoadConfig();
    videoIniCheckWritable();
    videoWindowOverride();

    char title[VIDEO_TITLE_MAX];
    videoWindowTitle(title, sizeof title);
    GfxInitSettings set;
    memset(&set, 0, sizeof set);
    GfxWindowInitSettings &ws = set.window_settings;
    ws.title = title;
    ws.width = (uint32_t)(s_CfgWindowW > 0 ? s_CfgWindowW : VIDEO_DEFAULT_W);
    ws.height = (uint32_t)(s_CfgWindowH > 0 ? s_CfgWindowH : VIDEO_DEFAULT_H);
    // Exclusive fullscreen has its own size. When none is set, the window size is used and written
    // back, so the setting matches what was asked for.
    if (s_CfgFullscreen == 2) {
        if (s_CfgExclW > 0 && s_CfgExclH > 0) {
            ws.width = (uint32_t)s_CfgExclW;
            ws.height = (uint32_t)s_CfgExclH;
        } else {
            s_CfgExclW = (s32)ws.width;
            s_CfgExclH = (s32)ws.height;
        }
    }
    ws.x = ws.y = VIDEO_DEFAULT_POS;
    // Both coordinates must be known; one alone leaves the default position, with has_position
    // still false from the memset.
    if (s_CfgWindowX != CFG_NO_POSITION && s_CfgWindowY != CFG_NO_POSITION) {
        ws.x = s_CfgWindowX;
        ws.y = s_CfgWindowY;
        ws.has_position = true;
    }
    ws.display = s_CfgWindowDisplay;
    ws.fullscreen = s_CfgFullscreen != 0;
    ws.fullscreen_is_exclusive = s_CfgFullscreen == 2;
    ws.maximized = false;
    set.wapi = &gfx_sdl;
    set.rapi = &gfx_opengl_api;

    gfx_current_native_viewport.width = 320;
    gfx_current_native_viewport.height = 240;
    gfx_current_native_aspect = 4.0f / 3.0f;

    // This only reports the value; it is not changed here.
    if (s_CfgMsaa != 0 && s_CfgMsaa != 1 && s_CfgMsaa != 2 && s_CfgMsaa != 4 && s_CfgMsaa != 8)
        portConLogf("qv: qvmp.ini: msaa=%d not supported (use 1/2/4/8)\n", (int)s_CfgMsaa);
    videoEnvOverrides();

    portConLogf("qv: video: creating window + GL context\n");
    gfx_init(&set);
    portConLogf("qv: video: window + GL context up\n");
    videoContextCapture();
    if (gfx_wapi->set_fullscreen_changed_callback) gfx_wapi->set_fullscreen_changed_callback(videoOnFullscreenChanged);

    static bool saveArmed;
    // Guarded because each atexit registration runs separately, so a repeated start-up would save
    // twice.
    if (!saveArmed && videoIniWriteGateOpen()) {
        saveArmed = true;
        atexit(videoSaveWindowIni);
    }

    int tick = portTickHz();
    // The cap applies only at 60 ticks: maxfps 144 gives 144 there and 0 at any other rate.
    // Negative settings also become 0.
    int limiter = tick == 60 ? (s_CfgMaxFps < 0 ? 0 : (int)s_CfgMaxFps) : 0;
    gfx_set_target_fps(limiter);
    gfx_set_vsync(s_CfgVsync);
    sysLogSystemInfo();

    portConLogf("qv: video: config: maxfps=%d vsync=%d (swap interval %d) tickhz=%d limiter=%d fullscreen=%d "
                "msaa=%d low_res=%d filtering=%s render_thread=%d\n",
                (int)s_CfgMaxFps, (int)s_CfgVsync, gfx_wapi->get_swap_interval ? gfx_wapi->get_swap_interval() : 0,
                tick, limiter, (int)s_CfgFullscreen, (int)s_CfgMsaa, (int)s_CfgLowRes, s_CfgFiltering,
                (int)s_CfgRenderThread);

    videoApplyFiltering();
    portInputInit();
    SDL_StopTextInput();
    videoSettingsSetSceneQuery(videoMissionSceneRecent);
    // When the thread is wanted, this releases the GL context from the calling thread, so context
    // work has to come earlier.
    portRenderThreadStart();
    videoSettingsSetInitDone(1);
}

// Counter and stamps are cleared together; an old stamp left behind would look recent again once
// the restarted counter reached it.
void videoScenesResetForTest(void) {
    s_FrameNum = 0;
    s_SceneWide = s_SceneMp = s_ScenePillar = 0;
    s_SceneWideFrame = s_SceneMpFrame = s_ScenePillarFrame = s_SceneMissionFrame = 0;
    sSceneMissionSet = false;
}
