// The one adapter between the overlay and the installed Dear ImGui 1.86. The
// overlay is written against the newer input model (key events with 1.92.5
// numbering, ImGuiMod_* records, gamepad keys with press and repeat queries,
// a font size per call, a navigation cursor); 1.86 has KeysDown, NavInputs
// and per-window font scales instead. Nothing else in the overlay touches
// those 1.86 fields.
//
// Files of port/src/overlay/ (the boundary is port/include/port_overlay.h):
//   ov_keys.h          key numbers (1.92.5) and modifier bits
//   ov_utf8.h          the UTF-8 reading of typed and pasted text
//   ov_imgui.*         this adapter
//   ov_theme.*         scale rule, style, palette, fonts, stamp/crosshair/clip
//   ov_font_check.cpp  the bounded check of a font file before the atlas takes it
//   ov_glyphs.*        pad families, face layouts, button glyph drawing
//   ov_kit.*           toasts, popups and sidebars (frame procedure), prompt, tab strip
//   ov_kit_lists.cpp   the kit's lists and answers (no Dear ImGui: tests/tsan builds it)
//   ov_layers.cpp      drawing and input of the kit's layers
//   ov_osk.*           on-screen keyboard and text fields (layouts and editing in ov_osk_internal.h)
//   overlay_core.cpp   event hook, input gate, render hook, entry points
//   overlay_internal.h the core's seams (clock, window, text input, controllers)
//   overlay_queue.cpp  the event queue (no Dear ImGui: tests/tsan builds it)
//   overlay_bridge.*   snapshot and command queue to the game thread
//   ov_bridge_tick.*   the game-side tick: update client, QV_OVERLAY, hint, commands, snapshot
//   ov_model*.*        the data model (tick, commands, build); ov_photos.cpp the ROM photos
//   ov_dossier.*       the dossier window and its widgets; ov_page_*.cpp its pages
//   ov_chat.cpp        the HUD chat and its SAY box
#pragma once
#include "overlay/ov_keys.h"
#include <imgui.h>

// One queued input event of the overlay (the event hook fills a queue of
// them on the main thread; the render side replays them here).
enum OvEvKind : int {
    EV_KEY = 0,
    EV_CHAR = 1,
    EV_MOUSE_POS = 2,
    EV_MOUSE_BUTTON = 3,
    EV_WHEEL = 4,
    EV_PAD_BUTTON = 5,
    EV_PAD_AXIS = 6,
    EV_FOCUS = 7,
};
struct OvEv {
    OvEvKind kind;
    int a;          // key value, mouse button, or focus flag
    int b;          // 1 down, 0 up
    float fx, fy;   // pointer, wheel, or analog value 0..1 in fx
    unsigned ch;    // code point
};

// Sets up the 1.86 IO for the adapter (key map, navigation and gamepad flags).
void ovAdInit(void);
// Replays events in order into the IO of the next frame. A key or button
// that already changed in this frame ends the frame's share: the rest waits
// for the next call, so a press and release in one frame are both seen (1.86
// has only a per-frame key state). Call once per frame before NewFrame, with
// n = 0 when no events came.
void ovAdFeed(const OvEv *evs, int n);
// Forgets every held key, button, analog value and waiting event; with
// keysOnly the pointer and mouse buttons stay.
void ovAdClearInput(bool keysOnly);
// Number of events carried over to the next frame.
int ovAdCarried(void);

// Key queries on the overlay's numbering (named keys and gamepad keys).
bool ovAdKeyDown(ImGuiKey k);
bool ovAdKeyPressed(ImGuiKey k, bool repeat);
// OvMod_Ctrl, OvMod_Shift, OvMod_Alt (any combination: all must be down).
bool ovAdModDown(int mods);

// A font at a size for the current window's widgets (ImGui::Text and
// friends); draw-list text takes its size per call already.
void ovAdPushFont(ImFont *font, float size);
void ovAdPopFont(void);

// A key's name (1.92's GetKeyName): "A", "F1", "Enter", "GamepadStart"; "" for none.
const char *ovAdKeyName(ImGuiKey k);

// The navigation cursor (1.86: the nav highlight).
void ovAdShowNavCursor(void);
bool ovAdNavCursorVisible(void);
// The style colour of the navigation cursor.
int ovAdColNavCursor(void);

// Left and right (arrows, d-pad, left stick) belong to the calling row in the
// next frame: navigation does not move on them while the key queries still
// see them.
void ovAdOwnLeftRight(void);
