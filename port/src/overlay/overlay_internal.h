// The overlay core's private seams and the calls it makes into the pages and
// the chat. Tests replace the platform
// seams (clock, window size, SDL text input, controller types) and the
// renderer backend, so the core runs headless.
#pragma once
#include "overlay/ov_imgui.h"
#include "overlay/overlay_bridge.h"

struct SDL_Window;
struct ImDrawData;

namespace ov {
// Whether a key or pad button is physically down (1..666; anything else false).
bool held(ImGuiKey k);
// HUD chat (ov_chat.cpp): T opens the box; the render hook draws a frame
// for it while chatVisible and calls chatDraw in every frame it draws.
bool chatTyping();
bool chatVisible(const OvSnapshot &s);
void chatOpen();
void chatDraw(const OvSnapshot &s, bool overlayOpen);
// Tests: the chat as at start (QV_CHAT_TEST read again), and its kept lines
// (oldest first; slot -1 for an unknown sender).
void chatTestReset();
int chatKeptCount();
const char *chatKeptWho(int i);
const char *chatKeptText(int i);
int chatKeptSlot(int i);
}  // namespace ov

// The dossier window: told of each opening (tab and page, -1 keeps the last),
// then run each open frame; clearing *keepOpen closes the overlay.
void ovUiOpened(int tab, int page);
void ovUiRun(const OvSnapshot *snap, int *keepOpen);

struct OvPlatform {
    int (*textInputActive)(void);
    void (*startTextInput)(void);
    void (*stopTextInput)(void);
    int (*controllerTypeOfInstance)(int instance);  // 0 when not open
    int (*controllerTypeOfIndex)(int index);
    int (*buttonLabelsHint)(void);
    void (*windowSize)(SDL_Window *w, int *ww, int *wh, int *dw, int *dh);
    unsigned long long (*counter)(void);
    unsigned long long (*frequency)(void);
};
struct OvRenderer {
    void (*init)(void);
    void (*newFrame)(void);
    void (*render)(ImDrawData *dd);
};
OvPlatform *ovCorePlatform(void);
OvRenderer *ovCoreRenderer(void);

// The event queue (overlay_queue.cpp, free of Dear ImGui): a fixed array
// under its own lock, pushed per record on the main thread and drained once
// per frame by the render side. A full queue drops further records.
constexpr int OV_QUEUE_MAX = 512;
void ovQueuePush(const OvEv &e);
// Moves every queued record into out (OV_QUEUE_MAX entries); returns the count.
int ovQueueDrain(OvEv *out);
void ovQueueClear(void);
// Tests: the queued events, and a reset of the core's state (the context stays).
int ovCoreQueueCopy(OvEv *out, int max);
void ovCoreTestReset(void);
bool ovCoreImGuiReady(void);
int ovCoreRightY(void);
// The tab and page the last opening handed to ovUiOpened (-2 before any).
void ovCoreLastOpened(int *tab, int *page);
